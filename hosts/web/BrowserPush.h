#pragma once
// The browser's push client: the page's service worker and push manager (page.js, sw.js) do
// the subscribing and showing; this side reads what they did, once a frame, and raises the
// events: the token is this browser's subscription (its endpoint), a message is a push that
// arrived while the page was open, sent by the page's own server.
#include <string>

#include "app/platform/Services.h"
#include "hosts/common/EventPushClient.h"

namespace sabora::web {

class BrowserPushClient final : public PushClient {
public:
    void onTokenReceived(TokenHandler handler) override;
    void onMessageReceived(MessageHandler handler) override;
    PushOffer offer() const override;
    void subscribe(const std::string& serverKey) override;
    PushProgress progress() const override;
    std::string subscribedEndpoint() const override;
    void unsubscribe() override;

    // Raises the events the page has gathered since the last frame.
    void poll();

private:
    EventPushClient m_events;
};

} // namespace sabora::web
