/*
 * Hooks two logging callbacks onto the push client, behind a once-per-run guard. The lambdas
 * capture the log and not the controller, so they touch no member of a screen that may already be
 * gone when an event arrives.
 */
#include "screens/shell/NotificationController.h"

#include "app/App.h"
#include "app/platform/Platform.h"

namespace sabora {

void NotificationController::start() {
    if (!app().firstTime("push subscriptions"))
        return;
    DebugLog& log = platform().log; // lives for the whole run
    platform().push.onTokenReceived(
        [&log](const std::string& token) { OnTokenReceived(log, token); });
    platform().push.onMessageReceived(
        [&log](const std::string& sender) { OnMessageReceived(log, sender); });
}

void NotificationController::OnTokenReceived(DebugLog& log, const std::string& token) {
    log.write("Received Registration Token :" + token);
}

void NotificationController::OnMessageReceived(DebugLog& log, const std::string& sender) {
    log.write("Received a new Message from :" + sender);
}

} // namespace sabora
