/*
 * Keeps a session's start record, cookie and expiry in step from sign-in to sign-out. The sessions
 * table decides whether a token is valid until some time; session_starts adds the order of
 * sign-ins, whether the session is lasting and when it was last renewed. Both are keyed by the
 * token's digest, while the cookie carries the token itself.
 */
#include "server/accounts/SessionLife.h"

#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"

#include <sodium.h>

namespace sabora::server {

// Without Max-Age the browser treats it as a session cookie, which is what a session that is not
// lasting gets.
std::string sessionCookie(const Settings& settings, const std::string& token, bool lasting) {
    return std::string(kSessionCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict" +
           (lasting ? "; Max-Age=" + std::to_string(settings.lastingSessionSeconds) : "") +
           (settings.secureCookies ? "; Secure" : "");
}

// The sessions row for tokenHash has to exist already: the clean-up below deletes starts without a
// session, the new one included.
void noteSessionStart(Call& call, Connection& c, const std::string& tokenHash,
                      std::int64_t accountId, bool lasting) {
    c.exec("INSERT INTO session_starts (token_hash, account_id, lasting, renewed_at) "
           "VALUES ($1, $2, $3, $4)",
           {tokenHash, accountId, std::int64_t{lasting ? 1 : 0}, call.services.clock.now()});
    // Sessions from before their starts were recorded count as the oldest.
    c.exec("DELETE FROM sessions WHERE account_id = $1 AND token_hash NOT IN ("
           "SELECT s.token_hash FROM sessions s "
           "LEFT JOIN session_starts t ON t.token_hash = s.token_hash "
           "WHERE s.account_id = $1 ORDER BY COALESCE(t.id, 0) DESC LIMIT $2)",
           {accountId, std::int64_t{call.services.settings.sessionsPerAccount}});
    // Runs after the sessions over the limit are gone, so their starts go too. With a limit of 3
    // and starts 7, 8, 9 and 10, session 7 and its start are deleted.
    c.exec("DELETE FROM session_starts WHERE account_id = $1 AND token_hash NOT IN ("
           "SELECT token_hash FROM sessions WHERE account_id = $1)",
           {accountId});
    // Now and then, sweep the device cookies that ran out, of every account. A session's start
    // goes wherever the session does (here, at sign-out, at expiry, at a password change).
    if (randombytes_uniform(64) == 0)
        c.exec("DELETE FROM device_cookies WHERE expires_at <= $1", {call.services.clock.now()});
}

void endSession(Call& call, Connection& c) {
    if (!call.sessionToken.empty()) {
        const std::string hash = hexDigest(call.sessionToken);
        c.exec("DELETE FROM sessions WHERE token_hash = $1", {hash});
        c.exec("DELETE FROM session_starts WHERE token_hash = $1", {hash});
    }
    // Clears the call's own state as well, so the rest of this request runs signed out.
    call.account = {};
    call.sessionToken.clear();
    // An empty value with Max-Age=0 and the same name and path makes the browser delete the
    // cookie.
    call.setCookie = std::string(kSessionCookie) + "=; Path=/; HttpOnly; SameSite=Strict; " +
                     "Max-Age=0" + (call.services.settings.secureCookies ? "; Secure" : "");
}

bool renewLastingSession(Call& call, Connection& c) {
    const Settings& s = call.services.settings;
    const std::int64_t now = call.services.clock.now();
    const std::string hash = hexDigest(call.sessionToken);
    // Test and change are one statement, so of two requests at once one gets the row and the other
    // matches nothing. With a renewal interval of 3600 and a time of 10000, a session last renewed
    // before 6400 is due.
    const Rows r = c.exec("UPDATE session_starts SET renewed_at = $1 WHERE token_hash = $2 "
                          "AND lasting = 1 AND renewed_at < $3",
                          {now, hash, now - s.lastingRenewSeconds});
    if (r.affected != 1)
        return false;
    // The expiry test keeps a session that has already run out from being revived.
    c.exec("UPDATE sessions SET expires_at = $1 WHERE token_hash = $2 AND expires_at > $3",
           {now + s.lastingSessionSeconds, hash, now});
    // The token stays the same; the cookie is sent again so that the browser's Max-Age restarts
    // too.
    call.setCookie = sessionCookie(s, call.sessionToken, true);
    return true;
}

} // namespace sabora::server
