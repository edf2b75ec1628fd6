#pragma once
// The small platform services: dates, external addresses, random numbers, the debug log,
// push notifications and Arabic shaping.
#include <functional>
#include <string>
#include <string_view>

#include "wire/Dates.h"

namespace sabora {

class Calendar {
public:
    virtual ~Calendar() = default;
    virtual Date today() const = 0;
    // The device's short date form.
    virtual std::string shortDate(const Date& date) const = 0;
};

// Web pages, "tel://" for the dialler, "sms:" for messages, "mailto:" and "geo:" (lesson
// locations).
class ExternalOpener {
public:
    virtual ~ExternalOpener() = default;
    // True when the address was handed on; false when the host refused it (a scheme it does not
    // open) or could not hand it on, so that the screen can say so.
    virtual bool open(const std::string& address) = 0;
};

class Random {
public:
    virtual ~Random() = default;
    // A whole number from low to high, both included.
    virtual int between(int low, int high) = 0;
};

class DebugLog {
public:
    virtual ~DebugLog() = default;
    // One line per call.
    virtual void write(std::string_view line) = 0;
};

// Reports a registration token and incoming messages as events. Subscriptions last for the
// rest of the run.
class PushClient {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const std::string& sender)>;
    virtual ~PushClient() = default;
    virtual void onTokenReceived(TokenHandler handler) = 0;
    virtual void onMessageReceived(MessageHandler handler) = 0;
};

// Turns logical-order text into its joined, right-to-left display form.
class ArabicShaper {
public:
    virtual ~ArabicShaper() = default;
    virtual std::string shape(std::string_view text, bool showDiacritics,
                              bool hinduDigits) const = 0;
};

} // namespace sabora
