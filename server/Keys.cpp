/*
 * Turns the textual keys of quizzes, exams and answers into checked positions, and maps record
 * column names to fixed UPDATE statements. Both key families share the same parsers and differ
 * only in prefix. An unknown or malformed key yields no value or false, never an exception.
 */
#include "server/Keys.h"

#include <array>
#include <charconv>

namespace sabora::server {
namespace {

// A plain decimal in [low, high] with no sign or leading zero, as the keys are written.
std::optional<int> plainNumber(std::string_view text, int low, int high) {
    // Two characters at most, so the value cannot overflow an int; "03" stops here, while "0"
    // passes and fails the range check.
    if (text.empty() || text.size() > 2 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses "1x"; "-1" does parse, and is refused because it lies below low.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// "<prefix><month>_<quiz>" with month 1..10 and quiz 1..4, as a position 0..39.
std::optional<int> monthQuizPosition(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    text.remove_prefix(prefix.size());
    const std::size_t underscore = text.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const auto month = plainNumber(text.substr(0, underscore), 1, 10);
    // The split is at the first underscore, so "3_2_1" leaves "2_1" as the quiz, which is too
    // long.
    const auto quiz = plainNumber(text.substr(underscore + 1), 1, 4);
    if (!month || !quiz)
        return std::nullopt;
    // "q3_2" gives (3 - 1) * 4 + 1 = 9, and "q10_4" gives the last position, 39.
    return (*month - 1) * 4 + (*quiz - 1);
}

std::optional<int> monthPosition(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    const auto month = plainNumber(text.substr(prefix.size()), 1, 10);
    if (!month)
        return std::nullopt;
    return *month - 1;
}

struct RecordColumn {
    std::string_view name;
    std::string_view update;
};

// The caller's column name only selects a row here and never becomes part of the SQL; $1 is the
// new value and $2 the account id.
constexpr std::array<RecordColumn, 6> kRecordColumns{{
    {"Name", "UPDATE accounts SET name = $1 WHERE id = $2"},
    {"Student_Mobile_Number", "UPDATE accounts SET student_mobile = $1 WHERE id = $2"},
    {"Parent_Mobile_Number", "UPDATE accounts SET parent_mobile = $1 WHERE id = $2"},
    {"Home_Phone_Number", "UPDATE accounts SET home_phone = $1 WHERE id = $2"},
    {"School", "UPDATE accounts SET school = $1 WHERE id = $2"},
    {"Location", "UPDATE accounts SET location = $1 WHERE id = $2"},
}};

} // namespace

bool isQuizKey(std::string_view key) {
    return monthQuizPosition(key, "Quiz").has_value();
}
bool isExamKey(std::string_view key) {
    return monthPosition(key, "Monthly_Exam_").has_value();
}

std::optional<int> quizAnswerPosition(std::string_view id) {
    return monthQuizPosition(id, "q");
}
std::optional<int> examAnswerPosition(std::string_view id) {
    return monthPosition(id, "e");
}

// Names match exactly, case included. The returned view points at a literal, so it stays valid for
// the whole run.
std::optional<std::string_view> recordColumnUpdate(std::string_view column) {
    for (const auto& c : kRecordColumns)
        if (c.name == column)
            return c.update;
    return std::nullopt;
}

} // namespace sabora::server
