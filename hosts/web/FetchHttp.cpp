#include "hosts/web/FetchHttp.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <emscripten/fetch.h>

#include "app/platform/PercentEncoding.h"
#include "hosts/web/Origin.h"

namespace sabora::web {

// What one fetch has reported so far; shared by the request object and the fetch in flight.
struct FetchState {
    bool done = false;
    bool transportError = false;
    int status = 0;
    std::string errorText;
    std::string body;
    std::uint64_t received = 0;
    std::uint64_t total = 0;
    std::string requestBody; // must outlive the fetch
    std::string method;
};

namespace {

class FetchRequest final : public HttpRequest {
public:
    explicit FetchRequest(std::shared_ptr<FetchState> state) : m_state(std::move(state)) {}

    bool done() const override { return m_state->done; }
    double progress() const override {
        if (m_state->done)
            return 1.0;
        if (m_state->total == 0)
            return 0.0;
        return std::min(1.0, static_cast<double>(m_state->received) /
                                 static_cast<double>(m_state->total));
    }
    bool transportError() const override { return m_state->done && m_state->transportError; }
    bool httpError() const override { return m_state->done && m_state->status >= 400; }
    std::string errorText() const override { return m_state->done ? m_state->errorText : ""; }
    std::string body() const override { return m_state->done ? m_state->body : ""; }

private:
    std::shared_ptr<FetchState> m_state;
};

// A fetch in flight holds one reference to its state, handed to the C side as its user data and
// taken back when the fetch ends, so the state outlives whatever drops the request first.
using StateRef = std::shared_ptr<FetchState>;

FetchState& stateOf(emscripten_fetch_t* fetch) {
    return **static_cast<StateRef*>(fetch->userData);
}

// The fetch's memory goes at once; what the app reads stays in the state.
void finish(emscripten_fetch_t* fetch, bool transport) {
    const std::unique_ptr<StateRef> held(static_cast<StateRef*>(fetch->userData));
    fetch->userData = nullptr; // closing below must not finish it twice
    FetchState& state = **held;
    state.status = transport ? 0 : fetch->status;
    if (fetch->data && fetch->numBytes <= FetchHttp::kMaxBodyBytes)
        state.body.assign(fetch->data, static_cast<std::size_t>(fetch->numBytes));
    if (transport) {
        state.transportError = true;
        state.body.clear();
        state.errorText = "no reply from the server (connection failed, refused or timed out)";
    } else if (fetch->numBytes > FetchHttp::kMaxBodyBytes) {
        state.transportError = true;
        state.body.clear();
        state.errorText = "reply larger than 16 MiB; dropped";
    } else if (state.status >= 400) {
        state.errorText = "HTTP " + std::to_string(state.status);
        const std::string reason(fetch->statusText,
                                 strnlen(fetch->statusText, sizeof fetch->statusText));
        if (!reason.empty())
            state.errorText += " " + reason;
    }
    state.done = true;
    emscripten_fetch_close(fetch);
}

void onSuccess(emscripten_fetch_t* fetch) {
    if (fetch->userData)
        finish(fetch, false);
}

void onError(emscripten_fetch_t* fetch) {
    // An HTTP error status still carries its reply; a status of 0 means nothing came back.
    if (fetch->userData)
        finish(fetch, fetch->status == 0 || fetch->status == static_cast<unsigned short>(-1));
}

void onProgress(emscripten_fetch_t* fetch) {
    if (!fetch->userData)
        return;
    FetchState& state = stateOf(fetch);
    state.received = fetch->dataOffset + fetch->numBytes;
    state.total = fetch->totalBytes;
}

// A request that never left the page: it fails as a transport error would.
std::shared_ptr<FetchState> refused(std::string why) {
    auto state = std::make_shared<FetchState>();
    state->done = true;
    state->transportError = true;
    state->errorText = std::move(why);
    return state;
}

} // namespace

FetchHttp::FetchHttp(std::string origin) : m_origin(std::move(origin)) {}

FetchHttp::~FetchHttp() = default;

std::unique_ptr<HttpRequest> FetchHttp::start(const char* method, const std::string& address,
                                              std::string body) {
    if (!onOrigin(m_origin, address))
        return std::make_unique<FetchRequest>(
            refused("not sent: " + address + " is not on the page's origin " + m_origin));
    auto state = std::make_shared<FetchState>();
    state->requestBody = std::move(body);
    state->method = method;

    emscripten_fetch_attr_t attr;
    emscripten_fetch_attr_init(&attr);
    std::strncpy(attr.requestMethod, method, sizeof attr.requestMethod - 1);
    attr.attributes = EMSCRIPTEN_FETCH_LOAD_TO_MEMORY;
    attr.timeoutMSecs = kTimeoutMs;
    attr.withCredentials = EM_FALSE; // same origin: the cookie travels without it
    attr.userData = std::make_unique<StateRef>(state).release(); // taken back by finish()
    attr.onsuccess = onSuccess;
    attr.onerror = onError;
    attr.onprogress = onProgress;
    static const char* const kFormHeaders[] = {
        "Content-Type", "application/x-www-form-urlencoded; charset=UTF-8", nullptr};
    if (state->method == "POST") {
        attr.requestHeaders = kFormHeaders;
        attr.requestData = state->requestBody.data();
        attr.requestDataSize = state->requestBody.size();
    }
    m_live.push_back(state);
    emscripten_fetch(&attr, address.c_str());
    return std::make_unique<FetchRequest>(std::move(state));
}

std::unique_ptr<HttpRequest> FetchHttp::post(const std::string& address,
                                             const std::vector<FormField>& fields) {
    return start("POST", address, encodeForm(fields));
}

std::unique_ptr<HttpRequest> FetchHttp::get(const std::string& address) {
    return start("GET", address, {});
}

void FetchHttp::abandon(std::unique_ptr<HttpRequest> request) {
    // The fetch runs on with its state held in m_live; its outcome is never read.
    request.reset();
}

void FetchHttp::poll() {
    std::erase_if(m_live, [](const std::shared_ptr<FetchState>& state) { return state->done; });
}

int FetchHttp::inFlight() const {
    return static_cast<int>(std::count_if(m_live.begin(), m_live.end(),
                                          [](const auto& state) { return !state->done; }));
}

} // namespace sabora::web
