#pragma once
// Time in whole seconds since the epoch, behind an interface so the guessing windows, the reset
// grant and session expiry can be tested without waiting.
#include <chrono>
#include <cstdint>

namespace sabora::server {

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t now() const = 0;
};

class SystemClock final : public Clock {
public:
    std::int64_t now() const override {
        return std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
            .count();
    }
};

} // namespace sabora::server
