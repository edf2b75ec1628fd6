#pragma once
// How long a session lives and how it ends: the cookie a session is set with (one that ends
// with the browser, or one that stays signed in for weeks and is renewed on use), the cap on
// the sessions of one account, and signing out.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <cstdint>
#include <string>

namespace sabora::server {

// The Set-Cookie value of a session: with no Max-Age it ends with the browser; a lasting one
// carries the lasting time.
std::string sessionCookie(const Settings& settings, const std::string& token, bool lasting);

// Records the start of a signed-in session (its place in the account's order, whether it
// lasts) and ends the account's oldest sessions past the cap.
void noteSessionStart(Call& call, Connection& c, const std::string& tokenHash,
                      std::int64_t accountId, bool lasting);

// Ends the call's session, if it has one, and clears its cookie.
void endSession(Call& call, Connection& c);

// A lasting session last renewed more than the renewal time ago gets its full time again, in
// the store and in a fresh cookie; true when it was renewed.
bool renewLastingSession(Call& call, Connection& c);

} // namespace sabora::server
