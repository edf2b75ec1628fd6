#pragma once
// The device's local date, which a driver may set to a fixed day.
#include <optional>
#include <string>

#include "app/platform/Services.h"

namespace sabora {

class SystemCalendar final : public Calendar {
public:
    // Today from the local clock, or the date set last.
    Date today() const override;
    // The device's short form, "dd/MM/yyyy".
    std::string shortDate(const Date& date) const override;
    void set(const Date& date) { m_override = date; }

private:
    std::optional<Date> m_override;
};

} // namespace sabora
