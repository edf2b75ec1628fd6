#pragma once
// The "dd-MM-yyyy" form in which announcements carry their date, independent of any locale.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace sabora {

struct Date {
    int day = 1;
    int month = 1;
    int year = 1970;
    auto operator<=>(const Date& other) const {
        if (auto c = year <=> other.year; c != 0)
            return c;
        if (auto c = month <=> other.month; c != 0)
            return c;
        return day <=> other.day;
    }
    bool operator==(const Date&) const = default;
};

// Exactly two digits, "-", two digits, "-", four digits, and a real calendar day.
std::optional<Date> parseDdMmYyyy(std::string_view text);
// Day and month with two digits, the year in plain decimal.
std::string formatDdMmYyyy(const Date& date);
bool isCalendarDay(const Date& date);

} // namespace sabora
