#pragma once
// The small platform services as the browser provides them.
#include <string>
#include <string_view>

#include "app/platform/Services.h"

namespace sabora::web {

// The browser's local date and its short date form.
class BrowserCalendar final : public Calendar {
public:
    Date today() const override;
    std::string shortDate(const Date& date) const override;
};

// Web pages open in a new tab; the dialler and messages through the page's location. Any other
// scheme is refused and logged, as on the other hosts.
class BrowserOpener final : public ExternalOpener {
public:
    explicit BrowserOpener(DebugLog& log) : m_log(log) {}
    bool open(const std::string& address) override;

private:
    DebugLog& m_log;
};

// The debug log: one console line per call.
class ConsoleLog final : public DebugLog {
public:
    void write(std::string_view line) override;
};

} // namespace sabora::web
