#pragma once
// The "dd-MM-yyyy" form in which announcements carry their date, independent of any locale.
#include <optional>
#include <string>
#include <string_view>

#include "app/platform/Services.h"

namespace sabora {

// Exactly two digits, "-", two digits, "-", four digits, and a real calendar day.
std::optional<Date> parseDdMmYyyy(std::string_view text);
// Day and month with two digits, the year in plain decimal.
std::string formatDdMmYyyy(const Date& date);
bool isCalendarDay(const Date& date);

} // namespace sabora
