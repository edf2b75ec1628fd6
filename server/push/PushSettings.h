#pragma once
// What a school may tune about notifications; the defaults suit a school's server.
#include <cstddef>
#include <cstdint>
#include <string>

namespace sabora::server::push {

struct PushSettings {
    // The contact that push services see in every signature ("mailto:..." or "https://...");
    // empty: none is sent.
    std::string subject;
    // Lets subscriptions name http addresses and addresses of the local network: for a push
    // service run for tests only, never for a school.
    bool allowLocal = false;
    // How long a push service keeps a message for a device that is offline.
    std::int64_t ttlSeconds = 24 * 3600;
    // Tries of one message before it is given up.
    int maxAttempts = 8;
    // The wait after the first failed try; it doubles with every further one, up to the most.
    std::int64_t firstRetrySeconds = 10;
    std::int64_t maxRetrySeconds = 3600;
    // A taken message counts as not sent until this long has passed: a process that took it
    // and stopped before telling the outcome leaves it to be sent again.
    std::int64_t leaseSeconds = 120;
    // How often the sender looks for work that another process queued.
    std::int64_t pollSeconds = 5;
    // Sent and given-up messages stay this long for a look, then go.
    std::int64_t keepDoneSeconds = 24 * 3600;
    std::size_t batch = 50;
};

} // namespace sabora::server::push
