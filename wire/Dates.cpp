/*
 * Reads, checks and writes dates without the C or C++ locale facilities for dates. Parsing goes
 * from the fixed shape to the digits to the calendar, and each step relies on the one before.
 */
#include "wire/Dates.h"

#include <cstdio>

namespace sabora {
namespace {
bool digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9')
            return false;
    return true;
}
// Needs text that digits() has accepted; the parser passes at most four characters, so the value
// can't overflow.
int number(std::string_view text) {
    int value = 0;
    for (char c : text)
        value = value * 10 + (c - '0');
    return value;
}
} // namespace

bool isCalendarDay(const Date& date) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be checked before it indexes kDays below.
    if (date.month < 1 || date.month > 12 || date.day < 1 || date.year < 1)
        return false;
    // So 2000 is a leap year and 1900 is not.
    const bool leap = (date.year % 4 == 0 && date.year % 100 != 0) || date.year % 400 == 0;
    const int last = kDays[date.month - 1] + (date.month == 2 && leap ? 1 : 0);
    return date.day <= last;
}

std::optional<Date> parseDdMmYyyy(std::string_view text) {
    if (text.size() != 10 || text[2] != '-' || text[5] != '-')
        return std::nullopt;
    const auto d = text.substr(0, 2), m = text.substr(3, 2), y = text.substr(6, 4);
    if (!digits(d) || !digits(m) || !digits(y))
        return std::nullopt;
    Date date{number(d), number(m), number(y)};
    if (!isCalendarDay(date))
        return std::nullopt;
    return date;
}

std::string formatDdMmYyyy(const Date& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02d-%02d-%d", date.day, date.month, date.year);
    return buffer;
}

} // namespace sabora
