/*
 * Turns an endpoint and a form into a request and wraps it in an Exchange, which a task awaits.
 * While the task waits, ready() is asked with the frame's seconds until it returns true;
 * await_resume() then hides the overlay and builds the Reply from the request's flags, error text
 * and body. The exchange owns its request, except after a missed deadline, when the request moves
 * to Http::abandon. fire() builds no exchange and hands its request over at once.
 */
#include "app/Backend.h"

namespace sabora {

Form& Form::add(std::string_view name, std::string value) {
    m_fields.push_back({std::string(name), std::move(value)});
    return *this;
}

Form& Form::add(std::string_view name, std::int32_t value) {
    return add(name, std::to_string(value));
}

int httpStatusOf(std::string_view errorText) {
    constexpr std::string_view kPrefix = "HTTP ";
    if (!errorText.starts_with(kPrefix))
        return 0;
    const std::string_view rest = errorText.substr(kPrefix.size());
    // The fourth character decides: "HTTP 404" and "HTTP 404 Not Found" both give 404, while "HTTP
    // 4040" gives 0.
    if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' '))
        return 0;
    int status = 0;
    for (const char c : rest.substr(0, 3)) {
        if (c < '0' || c > '9')
            return 0;
        status = status * 10 + (c - '0');
    }
    return status;
}

Exchange::Exchange(const FrameClock& clock, DebugLog& log, std::unique_ptr<HttpRequest> request,
                   bool checked, Panel* overlay)
    : Awaiter(clock), m_log(log), m_request(std::move(request)), m_checked(checked),
      m_overlay(overlay) {
    if (m_overlay)
        m_overlay->set_shown(true);
}

Exchange::Exchange(const FrameClock& clock, DebugLog& log, Http& http,
                   std::unique_ptr<HttpRequest> request, bool checked, Panel* overlay,
                   Deadline deadline)
    : Awaiter(clock, From::ThisFrame), m_log(log), m_request(std::move(request)),
      m_checked(checked), m_overlay(overlay), m_http(&http), m_deadline(deadline) {
    if (m_overlay)
        m_overlay->set_shown(true);
}

// A finished request wins over the deadline, even in the frame that reaches the limit, because
// done() is asked first.
bool Exchange::ready(double frameSeconds) {
    if (m_request->done())
        return true;
    if (!m_deadline || m_unlimited)
        return false;
    m_elapsed += static_cast<float>(frameSeconds);
    if (m_elapsed < m_deadline->seconds)
        return false;
    // Decided once, when the limit is reached: with a least progress of 0.5, a request at 0.5 is
    // given up, while one at 0.6 loses its limit for good, even if it then stalls.
    if (m_request->progress() > m_deadline->progress) {
        m_unlimited = true;
        return false;
    }
    m_givenUp = true;
    return true;
}

Reply Exchange::await_resume() {
    if (m_overlay)
        m_overlay->set_shown(false);
    if (m_givenUp) {
        // Not cancelled: the request runs on and its outcome is dropped.
        m_http->abandon(std::move(m_request));
        // The request has been handed over by now, so this path returns before the code below
        // reads it.
        Reply reply;
        // An unchecked exchange that was given up does not count as failed; its caller learns of
        // it from givenUp or lost().
        reply.failed = m_checked;
        reply.givenUp = true;
        return reply;
    }
    // A transport failure keeps status 0 whatever its text says, unless httpError() is set too.
    const int status = m_request->httpError() ? httpStatusOf(m_request->errorText()) : 0;
    if (m_checked && (m_request->transportError() || m_request->httpError())) {
        m_log.write(m_request->errorText());
        return {true, {}, m_request->errorText(), m_request->body(), status};
    }
    return {false, m_request->body(), m_request->errorText(), m_request->body(), status};
}

Backend::Backend(Http& http, DebugLog& log, const FrameClock& clock, std::string baseAddress)
    : m_http(http), m_log(log), m_clock(clock), m_base(std::move(baseAddress)) {}

std::string Backend::address(std::string_view endpoint) const {
    // "http://host/" names the same server as "http://host": no empty path segment.
    const bool slash = !m_base.empty() && m_base.back() == '/';
    return m_base + (slash ? "" : "/") + std::string(endpoint);
}

Exchange Backend::checked(std::string_view endpoint, const Form& form, Panel* overlay) {
    return {m_clock, m_log, m_http.post(address(endpoint), form.fields()), true, overlay};
}

Exchange Backend::unchecked(std::string_view endpoint, const Form& form, Panel* overlay) {
    return {m_clock, m_log, m_http.post(address(endpoint), form.fields()), false, overlay};
}

void Backend::fire(const wire::Endpoint& endpoint, const Form& form) {
    m_http.abandon(m_http.post(address(endpoint.name()), form.fields()));
}

Exchange Backend::checkedGet(std::string_view endpoint, Panel* overlay) {
    return {m_clock, m_log, m_http.get(address(endpoint)), true, overlay};
}

Exchange Backend::uncheckedGet(std::string_view endpoint, Panel* overlay) {
    return {m_clock, m_log, m_http.get(address(endpoint)), false, overlay};
}

Exchange Backend::uncheckedGetAddress(const std::string& address, Deadline deadline,
                                      Panel* overlay) {
    return {m_clock, m_log, m_http, m_http.get(address), false, overlay, deadline};
}

} // namespace sabora
