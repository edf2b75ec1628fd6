#include "hosts/common/EventPushClient.h"

namespace sabora {
namespace {

// A handler may subscribe another one while it runs, which can move the vector: each handler
// is copied out before it is called, and only those present at the start are called.
template <typename Handler>
void raise(const std::vector<Handler>& handlers, const std::string& value) {
    const std::size_t count = handlers.size();
    for (std::size_t i = 0; i < count; ++i) {
        Handler handler = handlers[i];
        if (handler)
            handler(value);
    }
}

} // namespace

void EventPushClient::onTokenReceived(TokenHandler handler) {
    m_tokenHandlers.push_back(std::move(handler));
}

void EventPushClient::onMessageReceived(MessageHandler handler) {
    m_messageHandlers.push_back(std::move(handler));
}

void EventPushClient::raiseToken(const std::string& token) {
    raise(m_tokenHandlers, token);
}

void EventPushClient::raiseMessage(const std::string& sender) {
    raise(m_messageHandlers, sender);
}

} // namespace sabora
