/*
 * Gives the date set by the driver if there is one, else the local clock's, and formats dates with
 * padded numbers.
 */
#include "hosts/common/SystemCalendar.h"

#include <cstdio>
#include <ctime>

namespace sabora {

Date SystemCalendar::today() const {
    if (m_override)
        return *m_override;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // tm counts months from 0 and years from 1900: 0 and 125 become 1 and 2025.
    return {local.tm_mday, local.tm_mon + 1, local.tm_year + 1900};
}

std::string SystemCalendar::shortDate(const Date& date) const {
    char text[48];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", date.day, date.month, date.year);
    return text;
}

} // namespace sabora
