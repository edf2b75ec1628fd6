#pragma once
// Announcement dates: the app writes "dd-MM-yyyy"; the store keeps "yyyy-mm-dd" so dates sort
// as text in both stores.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace sabora::server {

std::optional<std::chrono::year_month_day> parseAppDate(std::string_view ddMMyyyy);
std::optional<std::chrono::year_month_day> makeDate(std::int64_t day, std::int64_t month,
                                                    std::int64_t year);
std::string storedDate(std::chrono::year_month_day d);
// Stored "yyyy-mm-dd" back to the app's "dd-MM-yyyy".
std::string appDate(std::string_view stored);
std::chrono::year_month_day dateOfEpochSeconds(std::int64_t seconds);

} // namespace sabora::server
