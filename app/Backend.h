#pragma once
// The backend client. Every exchange posts a Form to ServerBaseAddress + "/" + endpoint and
// is awaited by its task:
//
//     Reply reply = co_await backend.checked(wire::endpoint::Verify_Credentials, form,
//     LoadingScreen);
//
// The screens name endpoints and form fields from the catalogue (wire/Endpoints.h).
//
// The overlay given (the screen's loading panel) is shown as the request goes out and hidden
// when its task reads the reply.
//
// A checked exchange looks at the transport-error and HTTP-error flags: on either, the error
// text goes to the debug log and the reply is failed, with nothing to read. An unchecked one
// looks at no flag: the reply is the body as it came, empty when nothing came back. The request
// lives as long as the exchange, so it is released when its task ends on any path.
//
// An exchange may carry a Deadline (the start screen's probe): it is then given up when the
// deadline passes with too little of the reply, and its request is left to run on unobserved.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/Task.h"
#include "app/Widgets.h"
#include "app/platform/Http.h"
#include "app/platform/Services.h"
#include "wire/Endpoints.h"

namespace sabora {

// Form fields in the order they are added; integers go as decimal text.
class Form {
public:
    Form& add(std::string_view name, std::string value);
    Form& add(std::string_view name, std::int32_t value);
    const std::vector<FormField>& fields() const { return m_fields; }

private:
    std::vector<FormField> m_fields;
};

struct Reply {
    bool failed = false; // a checked exchange saw an error flag
    std::string text;
    // The request's error text, set on a transport failure or an HTTP error status, for
    // checked and unchecked exchanges alike: an unchecked exchange that must not read a lost
    // connection as a negative answer tells failure apart by it.
    std::string error;
    // The body as it came, on every outcome: what a task that logs a failed reply writes.
    std::string body;
    // The HTTP error status (400 or above), 0 when the server sent none: a transport failure
    // or a reply that was not an error. Read it, not `error`, whose words vary by host ("HTTP
    // 403" or "HTTP 403 Forbidden").
    int status = 0;

    // The exchange's deadline passed with too little of the reply; its request runs on,
    // unobserved, and nothing came to read.
    bool givenUp = false;

    bool lost() const { return !error.empty() || givenUp; }
};

// A limit on the wait for a reply: once `seconds` of frame time have passed, summed in a 32-bit
// float from the frame the request went out in, an exchange that has received at most
// `progress` of its reply is given up; one that has more waits for the end with no limit.
struct Deadline {
    Deadline(float limitSeconds, double leastProgress)
        : seconds(limitSeconds), progress(leastProgress) {}
    float seconds;
    double progress;
};

// The status in a host's text for an HTTP error, "HTTP " and three digits, then the end or a
// space and the reason phrase; 0 for any other text.
int httpStatusOf(std::string_view errorText);

class Exchange final : public Awaiter {
public:
    Exchange(const FrameClock& clock, DebugLog& log, std::unique_ptr<HttpRequest> request,
             bool checked, Panel* overlay);
    // With a deadline the wait counts the frame the request went out in; a request given up
    // is handed back to `http` to run on unobserved.
    Exchange(const FrameClock& clock, DebugLog& log, Http& http,
             std::unique_ptr<HttpRequest> request, bool checked, Panel* overlay, Deadline deadline);
    Reply await_resume();

protected:
    bool ready(double frameSeconds) override;

private:
    DebugLog& m_log;
    std::unique_ptr<HttpRequest> m_request;
    bool m_checked;
    Panel* m_overlay;
    Http* m_http = nullptr;
    std::optional<Deadline> m_deadline;
    float m_elapsed = 0;
    bool m_unlimited = false; // past the deadline with enough of the reply
    bool m_givenUp = false;
};

class Backend {
public:
    Backend(Http& http, DebugLog& log, const FrameClock& clock, std::string baseAddress);

    Exchange checked(std::string_view endpoint, const Form& form, Panel* overlay = nullptr);
    Exchange unchecked(std::string_view endpoint, const Form& form, Panel* overlay = nullptr);
    Exchange checkedGet(std::string_view endpoint, Panel* overlay = nullptr);
    Exchange uncheckedGet(std::string_view endpoint, Panel* overlay = nullptr);
    // The same, for an endpoint of the catalogue.
    Exchange checked(const wire::Endpoint& endpoint, const Form& form, Panel* overlay = nullptr) {
        return checked(endpoint.name(), form, overlay);
    }
    Exchange unchecked(const wire::Endpoint& endpoint, const Form& form, Panel* overlay = nullptr) {
        return unchecked(endpoint.name(), form, overlay);
    }
    Exchange checkedGet(const wire::Endpoint& endpoint, Panel* overlay = nullptr) {
        return checkedGet(endpoint.name(), overlay);
    }
    Exchange uncheckedGet(const wire::Endpoint& endpoint, Panel* overlay = nullptr) {
        return uncheckedGet(endpoint.name(), overlay);
    }
    // Sends the exchange and lets it run on unobserved, past the end of the task and the screen
    // that sent it; its outcome is dropped (signing out on leaving a hub, say).
    void fire(const wire::Endpoint& endpoint, const Form& form = {});
    // An unchecked GET of a whole address rather than an endpoint, given up at its deadline.
    Exchange uncheckedGetAddress(const std::string& address, Deadline deadline,
                                 Panel* overlay = nullptr);

    std::string address(std::string_view endpoint) const;

private:
    Http& m_http;
    DebugLog& m_log;
    const FrameClock& m_clock;
    std::string m_base;
};

} // namespace sabora
