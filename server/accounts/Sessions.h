#pragma once
// Sessions live in the store, so any server process can serve any request. The cookie holds a
// random 256-bit token; the store keeps only its hash.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <optional>
#include <string>
#include <vector>

namespace sabora::server {

inline constexpr std::string_view kSessionCookie = "sabora_session";

// The session token of a Cookie header, empty when there is none.
std::string sessionTokenFromCookies(std::string_view cookieHeader);

// Starts a session for the account (nullopt: a session with no one signed in, which can only
// carry a password-reset grant) and sets the cookie on the call. A lasting one stays signed
// in after the browser closes (SessionLife.h).
void startSession(Call& call, Connection& c, std::optional<std::int64_t> accountId,
                  bool lasting = false);

// The account of the call's session, or nullopt when no valid session is signed in.
const std::optional<Account>& signedInAccount(Call& call);

// The session check folded into another read, so that the exchange takes one round trip: the
// read selects sessionColumns first from sessionJoin, binding sessionParams as $1 and $2. Empty
// params: the call has no session worth looking up (or it was looked up already); do without.
inline constexpr std::string_view kSessionColumns = "a.id, a.kind, a.teacher_id";
inline constexpr std::string_view kSessionJoin =
    "sessions s JOIN accounts a ON a.id = s.account_id";
inline constexpr std::string_view kSessionWhere = "s.token_hash = $1 AND s.expires_at > $2";
std::vector<Param> sessionParams(const Call& call);
// Takes the first three columns of such a read's row (no row: no one signed in) as the call's
// account.
void adoptSignedInAccount(Call& call, const Rows& r);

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
