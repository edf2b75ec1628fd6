#pragma once
// The backend client. Every exchange posts a Form to ServerBaseAddress + "/" + endpoint and
// is awaited by its task:
//
//     Reply reply = co_await backend.checked("Verify_Credentials.php", form, LoadingScreen);
//
// The overlay given (the screen's loading panel) is shown as the request goes out and hidden
// when its task reads the reply.
//
// A checked exchange looks at the transport-error and HTTP-error flags: on either, the error
// text goes to the debug log and the reply is failed, with nothing to read. An unchecked one
// looks at no flag: the reply is the body as it came, empty when nothing came back. The request
// lives as long as the exchange, so it is released when its task ends on any path.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/Task.h"
#include "app/Widgets.h"
#include "app/platform/Http.h"
#include "app/platform/Services.h"

namespace sabora {

// Form fields in the order they are added; integers go as decimal text.
class Form {
public:
    Form& add(std::string name, std::string value);
    Form& add(std::string name, std::int32_t value);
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

    bool lost() const { return !error.empty(); }
};

class Exchange final : public Awaiter {
public:
    Exchange(const FrameClock& clock, DebugLog& log, std::unique_ptr<HttpRequest> request,
             bool checked, Panel* overlay);
    Reply await_resume();

protected:
    bool ready(double) override { return m_request->done(); }

private:
    DebugLog& m_log;
    std::unique_ptr<HttpRequest> m_request;
    bool m_checked;
    Panel* m_overlay;
};

class Backend {
public:
    Backend(Http& http, DebugLog& log, const FrameClock& clock, std::string baseAddress);

    Exchange checked(std::string_view endpoint, const Form& form, Panel* overlay = nullptr);
    Exchange unchecked(std::string_view endpoint, const Form& form, Panel* overlay = nullptr);
    Exchange checkedGet(std::string_view endpoint, Panel* overlay = nullptr);
    Exchange uncheckedGet(std::string_view endpoint, Panel* overlay = nullptr);

    std::string address(std::string_view endpoint) const;

private:
    Http& m_http;
    DebugLog& m_log;
    const FrameClock& m_clock;
    std::string m_base;
};

} // namespace sabora
