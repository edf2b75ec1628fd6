/*
 * Bridges the app's push client to the page's SaboraPush object. Requests go out as direct calls,
 * while texts come back through one shared slot, SaboraPush.held: a filling call returns the size
 * and held() copies the text out at once, before another call can overwrite it. Subscription
 * progress is read on request, but tokens and messages reach the app's handlers when poll() drains
 * the page's events into m_events.
 */
#include "hosts/web/BrowserPush.h"

#include <emscripten.h>

#include <vector>

// clang-format off
// The page keeps one text at hand (an event, or the progress of a subscription); each call
// that fills it returns its size in bytes with the terminating NUL, 0 for none.
EM_JS(int, js_push_offer, (), { return SaboraPush.offer(); });
EM_JS(void, js_push_subscribe, (const char* key), { SaboraPush.subscribe(UTF8ToString(key)); });
EM_JS(int, js_push_next_event, (), {
    SaboraPush.held = SaboraPush.take();
    return SaboraPush.held ? lengthBytesUTF8(SaboraPush.held) + 1 : 0;
});
EM_JS(int, js_push_progress, (), {
    SaboraPush.held = SaboraPush.progressText();
    return lengthBytesUTF8(SaboraPush.held) + 1;
});
EM_JS(int, js_push_endpoint, (), {
    SaboraPush.held = SaboraPush.endpoint();
    return SaboraPush.held ? lengthBytesUTF8(SaboraPush.held) + 1 : 0;
});
EM_JS(void, js_push_unsubscribe, (), { SaboraPush.unsubscribe(); });
EM_JS(void, js_push_held, (char* out, int size), { stringToUTF8(SaboraPush.held, out, size); });
// clang-format on

namespace sabora::web {
namespace {

// Takes the size a filling call has just returned, so that call has to come directly before, as in
// held(js_push_progress()). A size of 0 gives an empty string without touching the page.
std::string held(int size) {
    if (size <= 0)
        return {};
    std::vector<char> text(static_cast<std::size_t>(size));
    js_push_held(text.data(), size);
    return std::string(text.data());
}

// "STATE\x1fENDPOINT\x1fP256DH\x1fAUTH"
std::vector<std::string> fields(const std::string& text) {
    // Starts with one empty field, so even an empty text yields a first field to read;
    // "a\x1f\x1fb" gives "a", "" and "b".
    std::vector<std::string> out(1);
    for (const char c : text) {
        if (c == '\x1f')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

} // namespace

void BrowserPushClient::onTokenReceived(TokenHandler handler) {
    m_events.onTokenReceived(std::move(handler));
}

void BrowserPushClient::onMessageReceived(MessageHandler handler) {
    m_events.onMessageReceived(std::move(handler));
}

PushOffer BrowserPushClient::offer() const {
    switch (js_push_offer()) {
    case 1:
        return PushOffer::Available;
    case 2:
        return PushOffer::Subscribed;
    case 3:
        return PushOffer::Refused;
    default:
        return PushOffer::Unsupported;
    }
}

void BrowserPushClient::subscribe(const std::string& serverKey) {
    js_push_subscribe(serverKey.c_str());
}

PushProgress BrowserPushClient::progress() const {
    const std::vector<std::string> f = fields(held(js_push_progress()));
    PushProgress p;
    // A "done" without exactly its three subscription fields, like an unknown state, leaves the
    // default PushProgress.
    if (f[0] == "waiting")
        p.state = PushProgress::State::Waiting;
    else if (f[0] == "refused")
        p.state = PushProgress::State::Refused;
    else if (f[0] == "done" && f.size() == 4) {
        p.state = PushProgress::State::Done;
        p.subscription = {f[1], f[2], f[3]};
    }
    return p;
}

std::string BrowserPushClient::subscribedEndpoint() const {
    return held(js_push_endpoint());
}

void BrowserPushClient::unsubscribe() {
    js_push_unsubscribe();
}

void BrowserPushClient::poll() {
    // Drains everything waiting, not one event a frame; an empty text ends the loop. The first
    // letter is the kind and the rest the payload, so "mhello" raises the message "hello". Other
    // kinds are dropped.
    for (std::string event = held(js_push_next_event()); !event.empty();
         event = held(js_push_next_event())) {
        if (event[0] == 't')
            m_events.raiseToken(event.substr(1));
        else if (event[0] == 'm')
            m_events.raiseMessage(event.substr(1));
    }
}

} // namespace sabora::web
