/*
 * Writes the keys under which marks are stored, and reads such keys and the answer identifiers
 * back into positions. Months and quizzes count from 1 in the text and from 0 in positions. Lists
 * and positions both run month by month, so the position of "q2_1", 4, is also the index of
 * "Quiz2_1" in quizKeys().
 */
#include "wire/AssessmentKey.h"

#include <charconv>

namespace sabora {

namespace AssessmentKey {

// The numbers aren't checked: quiz(11, 1) gives "Quiz11_1", which isQuizKey refuses.
std::string quiz(int month, int number) {
    return "Quiz" + std::to_string(month) + "_" + std::to_string(number);
}

std::string exam(int month) {
    return "Monthly_Exam_" + std::to_string(month);
}

std::vector<std::string> quizKeys() {
    std::vector<std::string> keys;
    // The month must stay the outer loop, or the list no longer agrees with monthQuizPosition.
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

} // namespace AssessmentKey

namespace {

// A plain decimal in [low, high] with no sign or leading zero, as the keys are written.
std::optional<int> plainNumber(std::string_view text, int low, int high) {
    // Two characters are enough for limits up to 99 and keep the value far from overflow. A lone
    // "0" passes here and is left to the range check.
    if (text.empty() || text.size() > 2 || (text.size() > 1 && text.front() == '0'))
        return std::nullopt;
    int value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops quietly at the first character that is no digit, so "1x" is caught only by
    // comparing the end. It does read a minus sign, and then the lower limit of 1 refuses the
    // value.
    if (ec != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

// "<prefix><month>_<quiz>" as a position 0..39, month-major.
std::optional<int> monthQuizPosition(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    text.remove_prefix(prefix.size());
    // The first underscore splits the text; in "q1_2_3" the rest, "2_3", is then refused as a
    // number.
    const std::size_t underscore = text.find('_');
    if (underscore == std::string_view::npos)
        return std::nullopt;
    const auto month = plainNumber(text.substr(0, underscore), 1, AssessmentKey::kMonths);
    const auto number =
        plainNumber(text.substr(underscore + 1), 1, AssessmentKey::kQuizzesPerMonth);
    if (!month || !number)
        return std::nullopt;
    // For "q3_2" this is (3 - 1) * 4 + (2 - 1) = 9.
    return (*month - 1) * AssessmentKey::kQuizzesPerMonth + (*number - 1);
}

std::optional<int> monthPosition(std::string_view text, std::string_view prefix) {
    if (!text.starts_with(prefix))
        return std::nullopt;
    const auto month = plainNumber(text.substr(prefix.size()), 1, AssessmentKey::kMonths);
    if (!month)
        return std::nullopt;
    return *month - 1;
}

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

} // namespace sabora
