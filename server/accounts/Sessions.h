#pragma once
// Sessions live in the store, so any server process can serve any request. The cookie holds a
// random 256-bit token; the store keeps only its hash.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <optional>
#include <string>

namespace sabora::server {

inline constexpr std::string_view kSessionCookie = "sabora_session";

// The value of the named cookie in a Cookie header, empty when there is none.
std::string cookieValue(std::string_view cookieHeader, std::string_view name);

// The session token of a Cookie header, empty when there is none.
std::string sessionTokenFromCookies(std::string_view cookieHeader);

// A new random 256-bit token, as a cookie carries it (Base64 for addresses, 43 characters): a
// session's, or a device cookie's.
std::string newToken();

// Starts a session for the account (nullopt: a session with no one signed in, which can only
// carry a password-reset grant) and sets the cookie on the call. A lasting one stays signed
// in after the browser closes (SessionLife.h).
void startSession(Call& call, Connection& c, std::optional<std::int64_t> accountId,
                  bool lasting = false);

// Whether the token has the form of one this server hands out; no other is ever looked up.
bool plausibleSessionToken(std::string_view token);

// Grants the call's session one password change for the account, starting a session when the
// call has none.
void grantPasswordReset(Call& call, Connection& c, std::int64_t accountId);

bool hasPasswordReset(Call& call, Connection& c, std::int64_t accountId);

// Uses up the grant; true only once, for the account granted, within its time.
bool takePasswordReset(Call& call, Connection& c, std::int64_t accountId);

// After a password change: every session of the account but the call's own ends, and every
// other grant to change its password is void.
void endOtherSessions(Call& call, Connection& c, std::int64_t accountId);

} // namespace sabora::server
