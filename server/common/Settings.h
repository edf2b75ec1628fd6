#pragma once
// The server's rules that a school may tune; the defaults are the documented behaviour.
#include "wire/Endpoints.h"

#include <cstddef>
#include <cstdint>

namespace sabora::server {

struct Settings {
    std::int64_t sessionSeconds = 12 * 3600;
    // A session whose login asked to stay signed in: its cookie and its row last this long,
    // renewed on a session check once more than lastingRenewSeconds have passed.
    std::int64_t lastingSessionSeconds = 30 * 24 * 3600;
    std::int64_t lastingRenewSeconds = 24 * 3600;
    // Sessions one account may hold; a login past it ends the oldest.
    int sessionsPerAccount = 20;
    // A device that signed in as a name keeps a cookie this long, which lets it go on signing
    // in while the name is blocked for guesses from elsewhere.
    std::int64_t deviceCookieSeconds = 180 * 24 * 3600;
    // Device cookies one name keeps; a newer one ends the oldest.
    int deviceCookiesPerName = 20;
    std::int64_t resetGrantSeconds = 10 * 60;
    // Failed logins and recoveries per user name and client address, and wrong codes per
    // student, allowed within the window.
    int guessLimit = 10;
    // Failed logins and recoveries per user name from all clients together: high enough that
    // only an attack spread over many addresses reaches it, so no one client locks a name out.
    int guessNameCeiling = 100;
    std::int64_t guessWindowSeconds = 15 * 60;
    // Past this many announcements of one teacher, a new one gets "Clear Old".
    int announcementLimit = 50;
    // The removal drops announcements older than this many days before the date sent.
    int announcementMaxAgeDays = 30;
    // Password work (a login, a registration, a recovery, a change) from one client address
    // (an IPv6 one counted by its /64): at most this many at once, and this many a minute,
    // whatever the names. Past either, or past hashWaiting requests waiting for a hashing slot
    // in all, it is refused at once with a 503, before it queues.
    int hashPerAddressInFlight = 4;
    int hashPerAddressPerMinute = 60;
    int hashWaiting = 64;
    std::size_t maxBodyBytes = 16 * 1024;
    // A marks import may carry a body past maxBodyBytes, up to this: any file the sheet reads,
    // form-encoded at worst, with the form's other fields. At most largeBodies such bodies are
    // read or answered at once in the whole server; past that one is refused with a 503 at
    // once, before it is read, so the memory they hold stays bounded whoever sends them.
    std::size_t maxLargeBodyBytes = 3 * wire::kMostMarksFileBytes + 16 * 1024;
    std::size_t largeBodies = 8;
    bool secureCookies = false;
    // Subscriptions may name http and local-network push services: for tests only.
    bool allowLocalPush = false;
};

} // namespace sabora::server
