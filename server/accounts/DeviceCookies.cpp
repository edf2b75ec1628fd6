#include "server/accounts/DeviceCookies.h"

#include "server/common/Digest.h"

#include <sodium.h>

namespace sabora::server {
namespace {

constexpr std::string_view kLoginGuess = "login";
constexpr std::string_view kDeviceGuess = "login-device";

std::string newToken() {
    unsigned char bytes[32];
    randombytes_buf(bytes, sizeof bytes);
    char text[sodium_base64_ENCODED_LEN(sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, bytes, sizeof bytes,
                      sodium_base64_VARIANT_URLSAFE_NO_PADDING);
    return text;
}

bool plausibleToken(std::string_view token) {
    return token.size() == 43 &&
           token.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                   "0123456789-_") == std::string_view::npos;
}

// The hash of the call's device cookie, empty when it carries none worth looking up.
std::string deviceHash(const Call& call) {
    const std::string token = cookieValue(call.cookies, kDeviceCookie);
    return plausibleToken(token) ? hexDigest(token) : std::string();
}

} // namespace

std::string cookieValue(std::string_view header, std::string_view name) {
    while (!header.empty()) {
        const std::size_t semi = header.find(';');
        std::string_view part = header.substr(0, semi);
        header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
        while (!part.empty() && part.front() == ' ')
            part.remove_prefix(1);
        const std::size_t eq = part.find('=');
        if (eq != std::string_view::npos && part.substr(0, eq) == name)
            return std::string(part.substr(eq + 1));
    }
    return {};
}

bool hasDeviceCookie(Call& call, Connection& c, std::string_view userKey) {
    const std::string hash = deviceHash(call);
    if (hash.empty())
        return false;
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
    c.exec("DELETE FROM device_cookies WHERE username_key = $1 AND id NOT IN (SELECT id FROM "
           "device_cookies WHERE username_key = $1 ORDER BY id DESC LIMIT $2)",
           {std::string(userKey), std::int64_t{s.deviceCookiesPerName}});
    call.setCookie = std::string(kDeviceCookie) + "=" + token + "; Path=/; HttpOnly; " +
                     "SameSite=Strict; Max-Age=" + std::to_string(s.deviceCookieSeconds) +
                     (s.secureCookies ? "; Secure" : "");
}

} // namespace sabora::server
