/*
 * Converts dates between the app's text, the store's text and calendar values, and takes the date
 * from a count of epoch seconds. parseAppDate hands its numbers to makeDate, so both refuse the
 * same dates.
 */
#include "server/common/Dates.h"

#include <cstdio>

#include "wire/Dates.h"

namespace sabora::server {
std::optional<std::chrono::year_month_day> makeDate(std::int64_t day, std::int64_t month,
                                                    std::int64_t year) {
    // Ranges are checked on the 64-bit values, before the casts below could wrap them. The year
    // limits also keep storedDate's year at four digits.
    if (day < 1 || day > 31 || month < 1 || month > 12 || year < 1900 || year > 9999)
        return std::nullopt;
    const std::chrono::year_month_day d{std::chrono::year(static_cast<int>(year)),
                                        std::chrono::month(static_cast<unsigned>(month)),
                                        std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the month lacks: 29-02-2023 is refused, 29-02-2024 passes.
    if (!d.ok())
        return std::nullopt;
    return d;
}

std::optional<std::chrono::year_month_day> parseAppDate(std::string_view t) {
    const auto date = parseDdMmYyyy(t);
    if (!date)
        return std::nullopt;
    return makeDate(date->day, date->month, date->year);
}

std::string storedDate(std::chrono::year_month_day d) {
    char out[16];
    std::snprintf(out, sizeof out, "%04d-%02u-%02u", static_cast<int>(d.year()),
                  static_cast<unsigned>(d.month()), static_cast<unsigned>(d.day()));
    return out;
}

std::string appDate(std::string_view s) {
    // Text of another length, empty included, is returned unchanged. Otherwise "2024-03-09" is cut
    // into "09", "03" and "2024", giving "09-03-2024".
    if (s.size() != 10)
        return std::string(s);
    std::string out;
    out.reserve(s.size());
    out.append(s.substr(8, 2)).append(1, '-').append(s.substr(5, 2)).append(1, '-');
    return out.append(s.substr(0, 4));
}

std::chrono::year_month_day dateOfEpochSeconds(std::int64_t seconds) {
    // floor goes to the earlier day even before 1970: second -1 is 1969-12-31. The date is in UTC.
    return std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds(std::chrono::seconds(seconds))));
}

} // namespace sabora::server
