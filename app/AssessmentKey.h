#pragma once
// The identifiers under which marks are stored, in their fixed order.
#include <string>
#include <vector>

namespace sabora::AssessmentKey {

inline constexpr int kMonths = 10;
inline constexpr int kQuizzesPerMonth = 4;

// "Quiz" + month + "_" + quiz, month-major: Quiz1_1 ... Quiz10_4 (40 keys).
std::vector<std::string> quizKeys();
// "Monthly_Exam_" + month: Monthly_Exam_1 ... Monthly_Exam_10.
std::vector<std::string> examKeys();
std::string quiz(int month, int number);
std::string exam(int month);

} // namespace sabora::AssessmentKey
