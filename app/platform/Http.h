#pragma once
// HTTP as the host supplies it. Requests are non-blocking: the host polls them once per frame
// and a task reads a request's state after it reports done. Destroying a request releases it;
// a request still in flight is abandoned, and its outcome is never read.
#include <memory>
#include <string>
#include <vector>

namespace sabora {

struct FormField {
    std::string name;
    std::string value;
    bool operator==(const FormField&) const = default;
};

class HttpRequest {
public:
    virtual ~HttpRequest() = default;
    // The reply has fully arrived or the request has failed.
    virtual bool done() const = 0;
    // Fraction of the reply received so far, 0 to 1.
    virtual double progress() const = 0;
    virtual bool transportError() const = 0;
    // The server answered with a status of 400 or above.
    virtual bool httpError() const = 0;
    // Empty unless the request failed in transport or got an HTTP error status.
    virtual std::string errorText() const = 0;
    // The reply body as it came, empty when nothing came back.
    virtual std::string body() const = 0;
};

class Http {
public:
    virtual ~Http() = default;
    // POST of form fields, application/x-www-form-urlencoded in UTF-8, in the order given.
    virtual std::unique_ptr<HttpRequest> post(const std::string& address,
                                              const std::vector<FormField>& fields) = 0;
    virtual std::unique_ptr<HttpRequest> get(const std::string& address) = 0;
    // Lets a request run on unobserved until it ends; its outcome is dropped.
    virtual void abandon(std::unique_ptr<HttpRequest> request) = 0;
    // Moves every request on; called once per frame by the app.
    virtual void poll() = 0;
    // Requests not yet done, abandoned ones included.
    virtual int inFlight() const = 0;
    // Whether the cookies the server sets outlive this run of the app (a browser's do); where
    // they do, a session may already be signed in when the app starts.
    virtual bool keepsCookiesAcrossRuns() const { return false; }
};

} // namespace sabora
