#pragma once
// HTTP for tests: records every request (method, address, fields in order) and leaves it in
// flight until the test answers, fails or advances it.
#include <memory>
#include <string>
#include <vector>

#include "app/platform/Http.h"

namespace sabora::test {

struct RecordedRequest {
    std::string method; // "POST" or "GET"
    std::string address;
    std::vector<FormField> fields;

    bool done = false;
    double progress = 0;
    bool transportError = false;
    bool httpError = false;
    std::string errorText;
    std::string body;
    bool released = false;  // its request object was destroyed
    bool abandoned = false; // handed back to run on unobserved

    // The value of the first field of that name; empty when there is none.
    std::string field(const std::string& name) const;
    std::vector<std::string> fieldNames() const;

    void reply(std::string text);
    void failTransport(std::string error = "Couldn't connect to server");
    // The error text as a host words it: "HTTP 403", or with the reason, "HTTP 403 Forbidden".
    void failHttp(int status, const std::string& reason = {});
};

class FakeHttp : public Http {
public:
    std::unique_ptr<HttpRequest> post(const std::string& address,
                                      const std::vector<FormField>& fields) override;
    std::unique_ptr<HttpRequest> get(const std::string& address) override;
    void abandon(std::unique_ptr<HttpRequest> request) override;
    void poll() override {}
    int inFlight() const override;
    bool keepsCookiesAcrossRuns() const override { return keepsCookies; }
    bool keepsCookies = false; // as the browser's HTTP, when set

    std::size_t count() const { return m_requests.size(); }
    RecordedRequest& at(std::size_t i) { return *m_requests.at(i); }
    RecordedRequest& last() { return *m_requests.back(); }
    // Requests to an address ending in `endpoint`.
    std::vector<RecordedRequest*> to(const std::string& endpoint);

private:
    std::unique_ptr<HttpRequest> record(std::string method, const std::string& address,
                                        std::vector<FormField> fields);
    std::vector<std::shared_ptr<RecordedRequest>> m_requests;
    std::vector<std::unique_ptr<HttpRequest>> m_abandoned;
};

} // namespace sabora::test
