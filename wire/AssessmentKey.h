#pragma once
// The identifiers under which marks are stored, in their fixed order, and the answer-key
// identifiers of the same months and quizzes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {

namespace AssessmentKey {

inline constexpr int kMonths = 10;
inline constexpr int kQuizzesPerMonth = 4;

// "Quiz" + month + "_" + quiz, month-major: Quiz1_1 ... Quiz10_4 (40 keys).
std::vector<std::string> quizKeys();
// "Monthly_Exam_" + month: Monthly_Exam_1 ... Monthly_Exam_10.
std::vector<std::string> examKeys();
std::string quiz(int month, int number);
std::string exam(int month);

} // namespace AssessmentKey

inline constexpr std::string_view kFirstQuizKey = "Quiz1_1";

// Exactly the keys above, written as they are (no sign, blank or leading zero).
bool isQuizKey(std::string_view key);
bool isExamKey(std::string_view key);
inline bool isAssessmentKey(std::string_view key) {
    return isQuizKey(key) || isExamKey(key);
}

// Answer-key identifiers: quizzes "q1_1" .. "q10_4" at positions 0 .. 39 in month-major order,
// exams "e1" .. "e10" at positions 0 .. 9.
std::optional<int> quizAnswerPosition(std::string_view id);
std::optional<int> examAnswerPosition(std::string_view id);

} // namespace sabora
