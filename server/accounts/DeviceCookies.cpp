/*
 * Recognises devices that have signed in under a name before, and picks the guessing rules of a
 * login accordingly. The cookie holds a random token and the table holds its digest with the name
 * and an expiry time, so a lookup hashes the cookie first. issueDeviceCookie writes the row that
 * hasDeviceCookie later finds.
 */
#include "server/accounts/DeviceCookies.h"

#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"

namespace sabora::server {
namespace {

// Two kinds, so tries counted against a device never add to the counts of the name.
constexpr std::string_view kLoginGuess = "login";
constexpr std::string_view kDeviceGuess = "login-device";

// The hash of the call's device cookie, empty when it carries none worth looking up.
std::string deviceHash(const Call& call) {
    const std::string token = cookieValue(call.cookies, kDeviceCookie);
    // Tokens have the sessions' form; no other is ever looked up.
    return plausibleSessionToken(token) ? hexDigest(token) : std::string();
}

} // namespace

bool hasDeviceCookie(Call& call, Connection& c, std::string_view userKey) {
    const std::string hash = deviceHash(call);
    if (hash.empty())
        return false;
    // The name is part of the match: a cookie issued for one name counts as no cookie for another.
    return !c.exec("SELECT 1 FROM device_cookies WHERE token_hash = $1 AND username_key = $2 "
                   "AND expires_at > $3",
                   {hash, std::string(userKey), call.services.clock.now()})
                .empty();
}

std::vector<GuessRule> loginGuessRules(Call& call, std::string_view userKey) {
    const bool known =
        call.services.db.read([&](Connection& c) { return hasDeviceCookie(call, c, userKey); });
    if (!known)
        return accountGuessRules(call, kLoginGuess, userKey);
    // The cookie's digest is the subject, so two devices of one user have separate counts.
    return {{std::string(kDeviceGuess), deviceHash(call), call.services.settings.guessLimit}};
}

void issueDeviceCookie(Call& call, Connection& c, std::string_view userKey) {
    const Settings& s = call.services.settings;
    const std::int64_t now = call.services.clock.now();
    const std::string token = newToken();
    c.exec("DELETE FROM device_cookies WHERE username_key = $1 AND expires_at <= $2",
           {std::string(userKey), now});
    c.exec("INSERT INTO device_cookies (token_hash, username_key, expires_at) VALUES ($1, $2, $3)",
           {hexDigest(token), std::string(userKey), now + s.deviceCookieSeconds});
    // Runs after the insert, so the new row has the highest id and is among those kept. With a
    // limit of 3 and rows 4, 5, 6 and 9, row 4 goes.
    c.exec("DELETE FROM device_cookies WHERE username_key = $1 AND id NOT IN (SELECT id FROM "
           "device_cookies WHERE username_key = $1 ORDER BY id DESC LIMIT $2)",
           {std::string(userKey), std::int64_t{s.deviceCookiesPerName}});
    // Max-Age is the same span as the stored expiry, so browser and table drop the cookie at about
    // the same time.
    call.setCookie = std::string(kDeviceCookie) + "=" + token + "; Path=/; HttpOnly; " +
                     "SameSite=Strict; Max-Age=" + std::to_string(s.deviceCookieSeconds) +
                     (s.secureCookies ? "; Secure" : "");
}

} // namespace sabora::server
