#pragma once
// What the staff screens' id check says when it confirmed nothing: the id's check never reached
// the server, or the server answered with a refusal that is no unknown id ("ERROR" with a 200).
#include <string>

#include "app/Backend.h"

namespace sabora {

inline constexpr const char* kIdCheckNoAnswer = "Connection problem:\nthe id was not checked.";
inline constexpr const char* kIdCheckSessionEnded =
    "Your session has ended:\nthe id was not checked. Log in again.";
inline constexpr const char* kIdCheckRefused = "The server refused this:\nthe id was not checked.";

// The notice for a check whose reply is lost (reply.lost()).
std::string idCheckNotice(const Reply& reply);

} // namespace sabora
