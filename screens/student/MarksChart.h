#pragma once
// A student's marks of every month turned into shapes: a grid (the table) and a chart (quizzes
// as bars against the left scale, the monthly exam as a line against the right one). Pure
// functions of the data, so they are tested without a window.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/Pictures.h"

namespace sabora::marks {

// One month's marks as the server sent them; an empty text is a mark not given yet.
struct MonthMarks {
    std::array<std::string, 4> quizzes;
    std::string exam;

    // No mark of the month is a number: the month shows as a gap.
    bool empty() const;
};

// Colours of the two series and of a gap, shared by the table's key and the tests.
inline constexpr Colour kQuizColour{0x3B, 0x82, 0xF6};
inline constexpr Colour kExamColour{0xEA, 0x58, 0x0C};
inline constexpr Colour kGapColour{0x94, 0xA3, 0xB8, 0x40};
inline constexpr Colour kInk{0x1E, 0x29, 0x3B};

// The chart's key takes its top; the plot lies below.
inline constexpr float kKeyHeight = 40;

// The number a mark stands for; nothing for a blank mark or a text that is none ("absent").
std::optional<double> markNumber(std::string_view text);

// The "All my marks" reply: months each followed by "$", a month's five marks cut by "%"
// (quizzes 1 to 4, then the exam). Months missing from a short reply are empty; there are
// always AssessmentKey::kMonths of them.
std::vector<MonthMarks> parseAllMarks(const std::string& reply);

// The smallest of 1, 2, 5 times a power of ten that is at least `highest` (10 for nothing).
double scaleTop(double highest);

// The table: a header row, then one row a month with its four quiz marks and its exam mark,
// in a `width` x `height` box.
std::vector<Shape> tableShapes(const std::vector<MonthMarks>& months, float width, float height);

// The chart, in a `width` x `height` box: a slot a month, four quiz bars and the exam's point,
// exam points of neighbouring months joined; a month without marks is a shaded gap.
std::vector<Shape> chartShapes(const std::vector<MonthMarks>& months, float width, float height);

// The same data in words, for readers of the screen and for scripts.
std::string tableDescription(const std::vector<MonthMarks>& months);
std::string chartDescription(const std::vector<MonthMarks>& months);

} // namespace sabora::marks
