#pragma once
// Guessing limits kept in the store: failed logins per user name, wrong linking codes per
// student. Past the limit within the window, a try is answered negatively unchecked.
#include "server/Call.h"

#include <string_view>

namespace sabora::server {

bool guessingBlocked(Call& call, Connection& c, std::string_view kind, std::string_view subject);
void recordWrongGuess(Call& call, Connection& c, std::string_view kind, std::string_view subject);

} // namespace sabora::server
