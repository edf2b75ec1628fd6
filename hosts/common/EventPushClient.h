#pragma once
// The push client of a host without a push service: a driver raises its events by hand.
#include <string>
#include <vector>

#include "app/platform/Services.h"

namespace sabora {

class EventPushClient final : public PushClient {
public:
    void onTokenReceived(TokenHandler handler) override;
    void onMessageReceived(MessageHandler handler) override;

    // Calls every handler subscribed before the call, in the order they subscribed.
    void raiseToken(const std::string& token);
    void raiseMessage(const std::string& sender);

private:
    std::vector<TokenHandler> m_tokenHandlers;
    std::vector<MessageHandler> m_messageHandlers;
};

} // namespace sabora
