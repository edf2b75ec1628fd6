/*
 * Takes the place of the network: each post or get is recorded and handed back as a request that
 * stays pending until the test replies or fails it. The caller's FakeRequest and the fake's list
 * share one RecordedRequest, so an answer written by the test shows at the caller's next query,
 * and the record outlives the request object.
 */
#include "tests/support/FakeHttp.h"

namespace sabora::test {
namespace {

class FakeRequest : public HttpRequest {
public:
    explicit FakeRequest(std::shared_ptr<RecordedRequest> state) : m_state(std::move(state)) {}
    // Tells the test that the code let go of the request, whether or not it was answered.
    ~FakeRequest() override { m_state->released = true; }
    bool done() const override { return m_state->done; }
    double progress() const override { return m_state->progress; }
    bool transportError() const override { return m_state->transportError; }
    bool httpError() const override { return m_state->httpError; }
    std::string errorText() const override { return m_state->errorText; }
    std::string body() const override { return m_state->body; }
    RecordedRequest& state() { return *m_state; }

private:
    std::shared_ptr<RecordedRequest> m_state;
};

} // namespace

// The first field of that name wins. A missing field reads the same as an empty one; fieldNames()
// tells them apart.
std::string RecordedRequest::field(const std::string& name) const {
    for (const auto& f : fields)
        if (f.name == name)
            return f.value;
    return {};
}

std::vector<std::string> RecordedRequest::fieldNames() const {
    std::vector<std::string> names;
    for (const auto& f : fields)
        names.push_back(f.name);
    return names;
}

void RecordedRequest::reply(std::string text) {
    body = std::move(text);
    done = true;
    progress = 1;
}

// Progress stays where it was, unlike in the other two outcomes, which set it to 1.
void RecordedRequest::failTransport(std::string error) {
    transportError = true;
    errorText = std::move(error);
    done = true;
}

void RecordedRequest::failHttp(int status, const std::string& reason) {
    httpError = true;
    // Status 500 without a reason gives "HTTP 500"; 404 with "Not Found" gives "HTTP 404 Not
    // Found".
    errorText = "HTTP " + std::to_string(status) + (reason.empty() ? "" : " " + reason);
    done = true;
    progress = 1;
}

std::unique_ptr<HttpRequest> FakeHttp::record(std::string method, const std::string& address,
                                              std::vector<FormField> fields) {
    auto state = std::make_shared<RecordedRequest>();
    state->method = std::move(method);
    state->address = address;
    state->fields = std::move(fields);
    m_requests.push_back(state);
    return std::make_unique<FakeRequest>(state);
}

std::unique_ptr<HttpRequest> FakeHttp::post(const std::string& address,
                                            const std::vector<FormField>& fields) {
    return record("POST", address, fields);
}

std::unique_ptr<HttpRequest> FakeHttp::get(const std::string& address) {
    return record("GET", address, {});
}

void FakeHttp::abandon(std::unique_ptr<HttpRequest> request) {
    // The cast relies on the request having come from this fake. Keeping the object alive leaves
    // `released` false, so an abandoned request counts as in flight until it is answered.
    static_cast<FakeRequest&>(*request).state().abandoned = true;
    m_abandoned.push_back(std::move(request));
}

int FakeHttp::inFlight() const {
    int n = 0;
    for (const auto& r : m_requests)
        if (!r->done && !r->released)
            ++n;
    return n;
}

std::vector<RecordedRequest*> FakeHttp::to(const std::string& endpoint) {
    std::vector<RecordedRequest*> found;
    // Matches the address's end, so a test can leave out the server part. Results come in the
    // order of sending.
    for (auto& r : m_requests)
        if (r->address.ends_with(endpoint))
            found.push_back(r.get());
    return found;
}

} // namespace sabora::test
