#pragma once
// The server's rules that a school may tune; the defaults are the documented behaviour.
#include <cstddef>
#include <cstdint>

namespace sabora::server {

struct Settings {
    std::int64_t sessionSeconds = 12 * 3600;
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
    std::size_t maxBodyBytes = 16 * 1024;
    bool secureCookies = false;
    // Subscriptions may name http and local-network push services: for tests only.
    bool allowLocalPush = false;
};

} // namespace sabora::server
