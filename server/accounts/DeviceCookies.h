#pragma once
// Device cookies: a device that signed in as a name once keeps a long-lived random cookie
// bound to that name (the store keeps only its hash). Failed logins from a device with one
// count against that cookie alone, so a name that a spread-out attack has blocked can still
// be signed in to from the devices its owner uses, while a new device gets the name's limits.
#include "server/accounts/Limiter.h"
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

inline constexpr std::string_view kDeviceCookie = "sabora_device";

// The rules a login is counted under: per device cookie when the call carries a valid one for
// that name; else per name and client address, and the name's ceiling.
std::vector<GuessRule> loginGuessRules(Call& call, std::string_view userKey);

// Whether the call carries a valid device cookie for that name.
bool hasDeviceCookie(Call& call, Connection& c, std::string_view userKey);

// A new device cookie for the name: its hash stored, the cookie set on the call.
void issueDeviceCookie(Call& call, Connection& c, std::string_view userKey);

} // namespace sabora::server
