/*
 * Builds the mark keys from plain decimal numbers; the lists call the single-key functions, so
 * both spell a key alike.
 */
#include "app/AssessmentKey.h"

namespace sabora::AssessmentKey {

// Takes its numbers unchecked: quiz(11, 1) gives Quiz11_1, a key that quizKeys() does not list.
std::string quiz(int month, int number) {
    return "Quiz" + std::to_string(month) + "_" + std::to_string(number);
}

std::string exam(int month) {
    return "Monthly_Exam_" + std::to_string(month);
}

std::vector<std::string> quizKeys() {
    std::vector<std::string> keys;
    for (int month = 1; month <= kMonths; ++month)
        for (int number = 1; number <= kQuizzesPerMonth; ++number)
            keys.push_back(quiz(month, number));
    return keys;
}

std::vector<std::string> examKeys() {
    std::vector<std::string> keys;
    for (int month = 1; month <= kMonths; ++month)
        keys.push_back(exam(month));
    return keys;
}

} // namespace sabora::AssessmentKey
