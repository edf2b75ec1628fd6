/*
 * Makes session tokens, finds them in cookies and keeps the matching session rows. startSession
 * stores the digest of a new token and leaves the token itself on the call, and the password-reset
 * functions digest it again to find the row. A reset grant is two columns of a session row: one
 * function sets them, one reads them and one clears them. The writes go through the caller's
 * connection, so they belong to whatever that caller has open.
 */
#include "server/accounts/Sessions.h"

#include "server/accounts/SessionLife.h"
#include "server/common/Digest.h"

#include <sodium.h>

namespace sabora::server {

std::string newToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    // The macro counts the closing zero: 32 bytes take 43 characters at six bits each, so the
    // buffer holds 44 and can be returned as a C string.
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

namespace {} // namespace

bool plausibleSessionToken(std::string_view token) {
    // 256 bits at six bits a character round up to 43, so this length and alphabet must change
    // together with newToken.
    return token.size() == 43 &&
           token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789-_") == std::string_view::npos;
}

std::string cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t semi = header.find(';');
        std::string_view part = header.substr(0, semi);
        // The last part needs its own case: npos + 1 wraps to 0, and the header would never get
        // shorter.
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        // The split is at the first "=", so a value may hold more of them; a part without one is
        // passed over.
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
    }
    return {};
}

std::string sessionTokenFromCookies(std::string_view header) {
    return cookieValue(header, kSessionCookie);
}

void startSession(Call& call, Connection& c, std::optional<std::int64_t> accountId, bool lasting) {
    const std::int64_t now = call.services.clock.now();
    const std::string token = newToken();
    const Settings& settings = call.services.settings;
    // With no account the wish to last is dropped here, before it can reach the expiry or the
    // cookie.
    lasting = lasting && accountId;
    if (accountId) {
        c.exec("INSERT INTO sessions (token_hash, account_id, expires_at) VALUES ($1, $2, $3)",
               {hexDigest(token), *accountId,
                now + (lasting ? settings.lastingSessionSeconds : settings.sessionSeconds)});
        noteSessionStart(call, c, hexDigest(token), *accountId, lasting);
    } else
        c.exec("INSERT INTO sessions (token_hash, expires_at) VALUES ($1, $2)",
               {hexDigest(token), now + settings.sessionSeconds});
    // Now and then, sweep sessions that have run out.
    if (randombytes_uniform(64) == 0) {
        // Their starts go with them, found through the expiry index: a sweep of every start
        // against every session grew with the school and stalled the write group it ran in.
        c.exec("DELETE FROM session_starts WHERE token_hash IN "
               "(SELECT token_hash FROM sessions WHERE expires_at < $1)",
               {now});
        c.exec("DELETE FROM sessions WHERE expires_at < $1", {now});
    }
    // grantPasswordReset reads the new token back from here to find the row just inserted.
    call.sessionToken = token;
    call.setCookie = sessionCookie(settings, token, lasting);
}

void grantPasswordReset(Call& call, Connection& c, std::int64_t accountId) {
    const std::int64_t now = call.services.clock.now();
    const std::int64_t until = now + call.services.settings.resetGrantSeconds;
    if (plausibleSessionToken(call.sessionToken)) {
        // Only a session that has not run out can take the grant. If no row matches, the code
        // below starts a session to carry it.
        const Rows r = c.exec("UPDATE sessions SET reset_account_id = $1, reset_expires_at = $2 "
                              "WHERE token_hash = $3 AND expires_at > $4",
                              {accountId, until, hexDigest(call.sessionToken), now});
        if (r.affected == 1)
            return;
    }
    startSession(call, c, std::nullopt);
    c.exec("UPDATE sessions SET reset_account_id = $1, reset_expires_at = $2 "
           "WHERE token_hash = $3",
           {accountId, until, hexDigest(call.sessionToken)});
}

bool hasPasswordReset(Call& call, Connection& c, std::int64_t accountId) {
    if (!plausibleSessionToken(call.sessionToken))
        return false;
    return !c.exec("SELECT 1 FROM sessions WHERE token_hash = $1 AND reset_account_id = $2 "
                   "AND reset_expires_at > $3",
                   {hexDigest(call.sessionToken), accountId, call.services.clock.now()})
                .empty();
}

bool takePasswordReset(Call& call, Connection& c, std::int64_t accountId) {
    if (!plausibleSessionToken(call.sessionToken))
        return false;
    // Test and clearing are one statement, so a second take finds NULL in reset_account_id and
    // changes no row.
    const Rows r = c.exec("UPDATE sessions SET reset_account_id = NULL, reset_expires_at = 0 "
                          "WHERE token_hash = $1 AND reset_account_id = $2 "
                          "AND reset_expires_at > $3",
                          {hexDigest(call.sessionToken), accountId, call.services.clock.now()});
    return r.affected == 1;
}

void endOtherSessions(Call& call, Connection& c, std::int64_t accountId) {
    const std::string own =
        plausibleSessionToken(call.sessionToken) ? hexDigest(call.sessionToken) : "";
    c.exec("DELETE FROM sessions WHERE account_id = $1 AND token_hash <> $2", {accountId, own});
    c.exec("DELETE FROM session_starts WHERE account_id = $1 AND token_hash <> $2",
           {accountId, own});
    // A grant may sit on a session with no account, which the deletes above do not match, so
    // grants are cleared by the account they name.
    c.exec("UPDATE sessions SET reset_account_id = NULL, reset_expires_at = 0 "
           "WHERE reset_account_id = $1",
           {accountId});
}

} // namespace sabora::server
