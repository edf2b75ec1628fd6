#pragma once
// Writes what the push-notification client delivers to the debug log; nothing else.
#include <string>

#include "app/Controller.h"

namespace sabora {

class DebugLog;

class NotificationController : public Controller {
public:
    using Controller::Controller;
    // Subscribes once per run: the subscriptions outlive the screen, and a second copy of the
    // screen subscribing again would log every event twice.
    void start() override;
    // Static: they run after the screen that subscribed them is gone.
    static void OnTokenReceived(DebugLog& log, const std::string& token);
    static void OnMessageReceived(DebugLog& log, const std::string& sender);
};

} // namespace sabora
