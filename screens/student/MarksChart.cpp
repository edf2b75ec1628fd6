/*
 * Turns the reply with all marks into one record per month, and those records into drawing shapes
 * and text descriptions for a table and a chart. parseAllMarks keeps the marks as text; the table
 * shows that text, while the chart draws only what markNumber can read as a number. The functions
 * share no state: each takes the months and returns a new list or string. Shapes are listed from
 * back to front, so the order of the appends matters.
 */
#include "screens/student/MarksChart.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

#include "screens/student/Student_Mode.h"
#include "wire/AssessmentKey.h"
#include "wire/Marks.h"
#include "wire/Text.h"

namespace sabora::marks {
namespace {

constexpr Colour kCard{0xFF, 0xFF, 0xFF};
constexpr Colour kBorder{0xD0, 0xD7, 0xE2};
constexpr Colour kGrid{0xE2, 0xE7, 0xEF};
constexpr Colour kHeaderRow{0xE8, 0xEE, 0xF7};
constexpr Colour kOddRow{0xF5, 0xF7, 0xFA};
constexpr Colour kFaint{0x64, 0x74, 0x8B};
// Counted in UTF-8 characters, not bytes; the ellipsis comes on top of it.
constexpr std::size_t kLongestMark = 7;         // characters of a mark the table shows
constexpr const char* kNoMark = "\xE2\x80\x93"; // an en dash

// A number as a scale shows it: no trailing zeros.
std::string numberText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// At most kLongestMark characters, cut between characters, with an ellipsis when cut.
std::string shortened(const std::string& text) {
    // Counts only the bytes that begin a UTF-8 character. Seven characters pass unchanged; at the
    // start of an eighth, the text before it is returned with an ellipsis, so no character is
    // split.
    std::size_t chars = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue; // inside a character
        if (chars++ == kLongestMark)
            return text.substr(0, i) + "\xE2\x80\xA6";
    }
    return text;
}

// The fill goes in before the four edges, so that it does not cover them.
void box(std::vector<Shape>& out, const Rect& r, Colour fillColour, Colour border) {
    out.emplace_back(FilledRect{r, fillColour});
    const Point a{r.x, r.y}, b{r.x + r.w, r.y}, c{r.x + r.w, r.y + r.h}, d{r.x, r.y + r.h};
    for (const auto& [from, to] : {std::pair{a, b}, {b, c}, {c, d}, {d, a}})
        out.emplace_back(Line{from, to, 1, border});
}

void text(std::vector<Shape>& out, float x, float y, std::string words, float size, Colour colour,
          TextAt::Align align = TextAt::Align::Centre) {
    out.emplace_back(TextAt{{x, y}, std::move(words), size, colour, align});
}

// Gives no value when no mark of the asked kind is a number. Callers then pass 0 to scaleTop,
// which answers with its default scale.
std::optional<double> highest(const std::vector<MonthMarks>& months, bool exams) {
    std::optional<double> top;
    const auto consider = [&](const std::string& mark) {
        if (const auto v = markNumber(mark))
            top = std::max(top.value_or(0), *v);
    };
    for (const MonthMarks& m : months) {
        if (exams)
            consider(m.exam);
        else
            for (const auto& q : m.quizzes)
                consider(q);
    }
    return top;
}

} // namespace

// A month counts as empty when none of its marks is a number, even if some hold other text.
bool MonthMarks::empty() const {
    const auto isNumber = [](const std::string& mark) { return markNumber(mark).has_value(); };
    return !isNumber(exam) && std::none_of(quizzes.begin(), quizzes.end(), isNumber);
}

std::optional<double> markNumber(std::string_view text) {
    // The shared mark rule reads it; its stored form is ASCII digits with at most one ".".
    // (The browser build's library has no floating-point from_chars.)
    const auto mark = readMark(text);
    // Text that is no mark and a mark left blank both give no value, so neither can be mistaken
    // for a real 0.
    if (!mark || mark->empty())
        return std::nullopt;
    // A place of 0 means the dot has not been met yet. For "12.5" the value goes 1, 12, then the
    // dot sets place to 0.1 and the 5 adds 0.5, giving 12.5; a further digit would count
    // hundredths.
    double value = 0, place = 0;
    for (const char c : *mark) {
        if (c == '.') {
            place = 0.1;
        } else if (place == 0) {
            value = value * 10 + (c - '0');
        } else {
            value += (c - '0') * place;
            place /= 10;
        }
    }
    return value;
}

// Months are separated by "$" and marks within a month by "%": four quizzes, then the exam. The
// reply "7%8%%9%40$" gives the first month quizzes 7, 8, blank and 9 and exam 40.
std::vector<MonthMarks> parseAllMarks(const std::string& reply) {
    // The list has its full length whatever the reply holds: months and marks that are absent stay
    // blank, and surplus ones are ignored.
    std::vector<MonthMarks> months(AssessmentKey::kMonths);
    const auto fields = splitReply(reply, '$');
    for (std::size_t m = 0; m < months.size() && m < fields.size(); ++m) {
        const auto marks = splitReply(fields[m], '%');
        for (std::size_t k = 0; k < 4 && k < marks.size(); ++k)
            months[m].quizzes[k] = marks[k];
        if (marks.size() > 4)
            months[m].exam = marks[4];
    }
    return months;
}

// Rounds the highest mark up to 1, 2 or 5 times a power of ten, so that the scale has round
// labels. For 37 the power is 10 and the steps 10, 20 and 50 are tried, giving 50; for 60 all
// three are too small, so the power becomes 100 and the result is 100.
double scaleTop(double highestMark) {
    // Written as a negation so that a NaN also takes this way out, before the logarithm.
    if (!(highestMark > 0))
        return 10;
    double power = std::pow(10.0, std::floor(std::log10(highestMark)));
    for (;;) {
        // The tiny tolerance keeps a rounding error in the mark from pushing the scale up to the
        // next step.
        for (double step : {1.0, 2.0, 5.0})
            if (step * power >= highestMark * (1 - 1e-9))
                return step * power;
        power *= 10;
    }
}

std::vector<Shape> tableShapes(const std::vector<MonthMarks>& months, float width, float height) {
    std::vector<Shape> out;
    box(out, {0, 0, width, height}, kCard, kBorder);
    // One row more than there are months, for the header: a height of 520 with 12 months gives
    // rows of 40.
    const float rowH = height / static_cast<float>(months.size() + 1);
    const float monthW = width * 0.3f;
    const float quizW = (width - monthW) * 0.16f;
    // The exam column takes what the others leave. At a width of 1000 the month column has 300,
    // each quiz 112 and the exam 252.
    const float examW = width - monthW - 4 * quizW;
    // Columns 0 to 3 are the quizzes and 4 is the exam. At a width of 1000, column 0 is centred at
    // 356 and column 4 at 874.
    const auto centreOf = [&](int column) {
        return column == 4 ? monthW + 4 * quizW + examW / 2
                           : monthW + static_cast<float>(column) * quizW + quizW / 2;
    };
    constexpr float kSize = 16;
    out.emplace_back(FilledRect{{1, 1, width - 2, rowH - 1}, kHeaderRow});
    text(out, 12, rowH / 2, "Month", kSize, kInk, TextAt::Align::Start);
    for (int k = 0; k < 4; ++k)
        text(out, centreOf(k), rowH / 2, "Q" + std::to_string(k + 1), kSize, kQuizColour);
    text(out, centreOf(4), rowH / 2, "Exam", kSize, kExamColour);
    for (std::size_t m = 0; m < months.size(); ++m) {
        const float y = rowH * static_cast<float>(m + 1);
        // The stripe is added before the row's line and texts, so it lies behind them.
        if (m % 2 == 1)
            out.emplace_back(FilledRect{{1, y, width - 2, rowH}, kOddRow});
        out.emplace_back(Line{{1, y}, {width - 1, y}, 1, kGrid});
        const float mid = y + rowH / 2;
        // A month past the end of the name table is shown by its number, which keeps the lookup
        // within bounds.
        const std::string name = m < Student_Mode::kMonths.size()
                                     ? std::string(Student_Mode::kMonths[m])
                                     : std::to_string(m + 1);
        const MonthMarks& month = months[m];
        text(out, 12, mid, name, kSize, month.empty() ? kFaint : kInk, TextAt::Align::Start);
        // The cell shows the mark's text whether or not it is a number; only a blank one becomes a
        // faint dash.
        const auto cell = [&](int column, const std::string& mark) {
            text(out, centreOf(column), mid, mark.empty() ? kNoMark : shortened(mark), kSize,
                 mark.empty() ? kFaint : kInk);
        };
        for (int k = 0; k < 4; ++k)
            cell(k, month.quizzes[static_cast<std::size_t>(k)]);
        cell(4, month.exam);
    }
    // The exam column stands apart from the quizzes.
    const float examX = monthW + 4 * quizW;
    // The column lines come after the rows, since the stripes would otherwise cover them.
    out.emplace_back(Line{{examX, 1}, {examX, height - 1}, 1, kBorder});
    out.emplace_back(Line{{monthW, 1}, {monthW, height - 1}, 1, kBorder});
    return out;
}

std::vector<Shape> chartShapes(const std::vector<MonthMarks>& months, float width, float height) {
    std::vector<Shape> out;
    box(out, {0, 0, width, height}, kCard, kBorder);
    // The margins leave room for the scale labels at the sides, the key above and the month
    // numbers below.
    const float left = 44, right = width - 48, top = kKeyHeight + 12, bottom = height - 40;
    const float plotW = right - left, plotH = bottom - top;
    // Each series has its own scale: with a best quiz of 9 and a best exam of 60, the left side
    // runs to 10 and the right side to 100.
    const double quizTop = scaleTop(highest(months, false).value_or(0));
    const double examTop = scaleTop(highest(months, true).value_or(0));
    // Canvas y grows downwards, so a higher mark gives a smaller y. The limit of 1 keeps a mark
    // inside the plot when scaleTop's tolerance chose a top slightly below it.
    const auto yOf = [&](double value, double scale) {
        return bottom - static_cast<float>(std::min(value / scale, 1.0)) * plotH;
    };

    // The scales: quizzes on the left, the exam on the right, each in its series' colour.
    for (int i = 0; i <= 4; ++i) {
        const float y = bottom - plotH * static_cast<float>(i) / 4;
        out.emplace_back(
            Line{{left, y}, {right, y}, i == 0 ? 1.5f : 1.0f, i == 0 ? kFaint : kGrid});
        // Five grid lines but only three labels a side: a scale to 10 is marked 0, 5 and 10.
        if (i % 2 == 0) {
            text(out, left - 6, y, numberText(quizTop * i / 4), 16, kQuizColour,
                 TextAt::Align::End);
            text(out, right + 6, y, numberText(examTop * i / 4), 16, kExamColour,
                 TextAt::Align::Start);
        }
    }

    // With no months the divisor is 1, which avoids a division by zero; the loop then draws
    // nothing.
    const float slotW = plotW / static_cast<float>(std::max<std::size_t>(months.size(), 1));
    // The four bars share 70 percent of the slot, leaving 15 percent free on either side.
    const float barW = slotW * 0.7f / 4;
    std::optional<Point> lastExam;
    std::vector<Shape> examLine, examPoints;
    for (std::size_t m = 0; m < months.size(); ++m) {
        const MonthMarks& month = months[m];
        const float x = left + slotW * static_cast<float>(m);
        text(out, x + slotW / 2, bottom + 16, std::to_string(m + 1), 16,
             month.empty() ? kFaint : kInk);
        // An empty month is shaded over the full plot height, and forgetting the last exam point
        // stops the line from crossing the gap.
        if (month.empty()) {
            out.emplace_back(FilledRect{{x + 1, top, slotW - 2, plotH}, kGapColour});
            lastExam.reset();
            continue;
        }
        for (std::size_t k = 0; k < month.quizzes.size(); ++k) {
            const auto v = markNumber(month.quizzes[k]);
            // A missing quiz leaves its place blank instead of moving the later bars, so a bar's
            // position still tells which quiz it is.
            if (!v)
                continue;
            const float y = yOf(*v, quizTop);
            // In a slot 100 wide the bars start at 15.5, 33, 50.5 and 68 and are 16.5 wide, so
            // neighbours stay 1 apart.
            out.emplace_back(FilledRect{
                {x + slotW * 0.15f + barW * static_cast<float>(k) + 0.5f, y, barW - 1, bottom - y},
                kQuizColour});
        }
        const auto exam = markNumber(month.exam);
        if (!exam) {
            lastExam.reset();
            continue;
        }
        const Point at{x + slotW / 2, yOf(*exam, examTop)};
        // A segment needs an exam mark in the month directly before. With exams in months 1, 2 and
        // 4, a line joins 1 and 2, and month 4 has only its point.
        if (lastExam)
            examLine.emplace_back(Line{*lastExam, at, 2.5f, kExamColour});
        examPoints.emplace_back(FilledRect{{at.x - 4, at.y - 4, 8, 8}, kExamColour});
        lastExam = at;
    }
    // The exam shapes were collected apart so that they follow the bars of every month; the points
    // come last and cover the line's joints.
    out.insert(out.end(), examLine.begin(), examLine.end());
    out.insert(out.end(), examPoints.begin(), examPoints.end());
    text(out, left - 6, bottom + 16, "Month", 12, kFaint, TextAt::Align::End);

    // The key: what each colour stands for.
    const float keyY = kKeyHeight / 2 + 4;
    out.emplace_back(FilledRect{{left, keyY - 6, 12, 12}, kQuizColour});
    text(out, left + 18, keyY, "Quizzes", 16, kInk, TextAt::Align::Start);
    const float examKey = left + 120;
    out.emplace_back(Line{{examKey, keyY}, {examKey + 22, keyY}, 2.5f, kExamColour});
    out.emplace_back(FilledRect{{examKey + 7, keyY - 4, 8, 8}, kExamColour});
    text(out, examKey + 28, keyY, "Exam", 16, kInk, TextAt::Align::Start);
    const float gapKey = examKey + 110;
    out.emplace_back(FilledRect{{gapKey, keyY - 6, 12, 12}, kGapColour});
    text(out, gapKey + 18, keyY, "No marks", 16, kInk, TextAt::Align::Start);
    return out;
}

// Writes one line per month, with "-" for a blank mark, so the text keeps each quiz in its place.
std::string tableDescription(const std::vector<MonthMarks>& months) {
    std::string out;
    for (std::size_t m = 0; m < months.size(); ++m) {
        if (m > 0)
            out += '\n';
        out += m < Student_Mode::kMonths.size() ? std::string(Student_Mode::kMonths[m])
                                                : std::to_string(m + 1);
        const MonthMarks& month = months[m];
        // MonthMarks::empty alone is not enough here: a month whose marks are text but not numbers
        // is still listed, as the table shows that text too.
        if (month.empty() && month.exam.empty() &&
            std::all_of(month.quizzes.begin(), month.quizzes.end(),
                        [](const std::string& q) { return q.empty(); })) {
            out += ": no marks";
            continue;
        }
        out += ": quizzes ";
        for (std::size_t k = 0; k < month.quizzes.size(); ++k)
            out += (k > 0 ? ", " : "") + (month.quizzes[k].empty() ? "-" : month.quizzes[k]);
        out += "; exam " + (month.exam.empty() ? std::string("-") : month.exam);
    }
    return out;
}

// Gaps follow the chart's own rule, so a month without a readable number is named here even if the
// table shows text for it.
std::string chartDescription(const std::vector<MonthMarks>& months) {
    std::string gaps;
    for (std::size_t m = 0; m < months.size(); ++m)
        if (months[m].empty())
            gaps += (gaps.empty() ? "" : ", ") + std::to_string(m + 1);
    // This also holds for an empty list of months, which gets the same sentence.
    if (std::all_of(months.begin(), months.end(), [](const MonthMarks& m) { return m.empty(); }))
        return "No marks yet.";
    std::string out = "Quiz marks as bars on a scale to " +
                      numberText(scaleTop(highest(months, false).value_or(0))) +
                      ", the monthly exam as a line on a scale to " +
                      numberText(scaleTop(highest(months, true).value_or(0)));
    // If months 3 and 5 are empty, the sentence ends with "; no marks in months 3, 5."
    out += gaps.empty() ? "." : "; no marks in months " + gaps + ".";
    return out;
}

} // namespace sabora::marks
