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

// What a host can offer about notifications from the school's server.
enum class PushOffer {
    Unsupported, // no push service here (the headless and desktop hosts)
    Available,   // the student may be asked
    Subscribed,  // this device is subscribed already
    Refused,     // the user said no: never asked again
};

// A device's subscription as the server keeps it: the push service's endpoint and the
// device's two keys, in base64url.
struct PushSubscription {
    std::string endpoint;
    std::string p256dh;
    std::string auth;
};

// How a subscribe() went: still under way, done, refused by the user, or failed.
struct PushProgress {
    enum class State { Waiting, Done, Refused, Failed };
    State state = State::Failed;
    PushSubscription subscription; // when Done
};

// Reports a registration token and incoming messages as events. Subscriptions last for the
// rest of the run. A host with a push service also subscribes the device, on the user's tap.
class PushClient {
public:
    using TokenHandler = std::function<void(const std::string& token)>;
    using MessageHandler = std::function<void(const std::string& sender)>;
    virtual ~PushClient() = default;
    virtual void onTokenReceived(TokenHandler handler) = 0;
    virtual void onMessageReceived(MessageHandler handler) = 0;

    virtual PushOffer offer() const { return PushOffer::Unsupported; }
    // Asks the user, then the push service, for a subscription made for the server's public
    // key (base64url); progress() says how it goes, read once a frame.
    virtual void subscribe(const std::string& /*serverKey*/) {}
    virtual PushProgress progress() const { return {}; }
    // This device's subscription's endpoint, empty for none; and its end, on the user's log
    // out, so the next account on the device is not told the last one's news.
    virtual std::string subscribedEndpoint() const { return {}; }
    virtual void unsubscribe() {}
};

// Turns logical-order text into its joined, right-to-left display form.
class ArabicShaper {
public:
    virtual ~ArabicShaper() = default;
    virtual std::string shape(std::string_view text, bool showDiacritics,
                              bool hinduDigits) const = 0;
};

} // namespace sabora
