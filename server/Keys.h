#pragma once
// The fixed lists that client-named keys and columns are looked up in; nothing the client
// names ever reaches SQL as text.
#include <optional>
#include <string_view>

namespace sabora::server {

// "Quiz1_1" .. "Quiz10_4" and "Monthly_Exam_1" .. "Monthly_Exam_10".
bool isQuizKey(std::string_view key);
bool isExamKey(std::string_view key);
inline bool isAssessmentKey(std::string_view key) {
    return isQuizKey(key) || isExamKey(key);
}
inline constexpr std::string_view kFirstQuizKey = "Quiz1_1";

// Answer-key identifiers: quizzes "q1_1" .. "q10_4" at positions 0 .. 39 in month-major order,
// exams "e1" .. "e10" at positions 0 .. 9.
std::optional<int> quizAnswerPosition(std::string_view id);
std::optional<int> examAnswerPosition(std::string_view id);

// The six record columns staff may edit, by the name the app sends; the result is the SQL
// statement that writes that column, from a fixed table.
std::optional<std::string_view> recordColumnUpdate(std::string_view column);

} // namespace sabora::server
