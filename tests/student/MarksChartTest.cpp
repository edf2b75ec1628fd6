// The table and the chart of every month's marks, as shapes, from the months' data.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "screens/student/MarksChart.h"

namespace sabora::marks {
namespace {

constexpr float kW = 480, kH = 460;

MonthMarks month(std::array<std::string, 4> quizzes, std::string exam) {
    return {std::move(quizzes), std::move(exam)};
}

// Ten months: full, exam only, nothing, two quizzes, a full one after a gap, then nothing.
std::vector<MonthMarks> sample() {
    std::vector<MonthMarks> m(10);
    m[0] = month({"8", "9", "7", "10"}, "45");
    m[1] = month({"", "", "", ""}, "40");
    m[3] = month({"5", "", "absent", "\xD9\xA6"}, "");
    m[4] = month({"10", "10", "10", "10"}, "50");
    return m;
}

template <class S> std::vector<S> all(const std::vector<Shape>& shapes) {
    std::vector<S> out;
    for (const Shape& s : shapes)
        if (const auto* x = std::get_if<S>(&s))
            out.push_back(*x);
    return out;
}

// The plot's filled rectangles of one colour, left to right (the key above is left out).
std::vector<Rect> plotted(const std::vector<Shape>& shapes, Colour colour) {
    std::vector<Rect> out;
    for (const FilledRect& r : all<FilledRect>(shapes))
        if (r.colour == colour && r.where.y >= kKeyHeight)
            out.push_back(r.where);
    std::sort(out.begin(), out.end(), [](const Rect& a, const Rect& b) { return a.x < b.x; });
    return out;
}

std::vector<Line> examLines(const std::vector<Shape>& shapes) {
    std::vector<Line> out;
    for (const Line& l : all<Line>(shapes))
        if (l.colour == kExamColour && l.from.y >= kKeyHeight)
            out.push_back(l);
    return out;
}

TEST(AllMarksNumber, IsTheNumberOfAMarkByTheSharedRule) {
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    const Case cases[] = {
        {"0", 0},
        {"17", 17},
        {" 45 ", 45},
        {"7.5", 7.5},
        {"\xD9\xA4\xD9\xA5", 45},          // Arabic-Indic ٤٥
        {"\xD9\xA7\xD9\xAB\xD9\xA5", 7.5}, // ٧٫٥ with the Arabic decimal separator
        {"\xDB\xB9", 9},                   // Extended Arabic-Indic ۹
        {"1\xD9\xA2", 12},                 // the two sets mixed still read digit by digit
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-3", std::nullopt},
        {"+3", std::nullopt},
        {"1e3", std::nullopt},
        {"7.", std::nullopt},
        {".5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"absent", std::nullopt},
        {"1 0", std::nullopt},
        {"150", std::nullopt},   // above the highest mark
        {"9.125", std::nullopt}, // more decimals than a mark has
        {"100", 100},
        {"\xD9", std::nullopt},     // a cut character
        {"\xD9\xAA", std::nullopt}, // U+066A, the Arabic percent sign
    };
    for (const Case& c : cases)
        EXPECT_EQ(markNumber(c.text), c.value) << c.text;
}

TEST(AllMarksReply, GivesTenMonthsWhateverItsLength) {
    struct Case {
        std::string reply;
        std::size_t month;
        MonthMarks expected;
    };
    const Case cases[] = {
        {"8%9%7%10%45$6%9%8%9%41$", 0, month({"8", "9", "7", "10"}, "45")},
        {"8%9%7%10%45$6%9%8%9%41$", 1, month({"6", "9", "8", "9"}, "41")},
        {"8%9%7%10%45$6%9%8%9%41$", 9, month({"", "", "", ""}, "")},
        {"8%9$", 0, month({"8", "9", "", ""}, "")},            // a short month fills what it has
        {"1%2%3%4%5%6$", 0, month({"1", "2", "3", "4"}, "5")}, // a sixth field is unused
        {"", 0, month({"", "", "", ""}, "")},
    };
    for (const Case& c : cases) {
        const auto months = parseAllMarks(c.reply);
        ASSERT_EQ(months.size(), 10u) << c.reply;
        EXPECT_EQ(months[c.month].quizzes, c.expected.quizzes) << c.reply;
        EXPECT_EQ(months[c.month].exam, c.expected.exam) << c.reply;
    }
    // Months past the tenth are no months.
    std::string eleven;
    for (int i = 0; i < 11; ++i)
        eleven += "1%1%1%1%1$";
    EXPECT_EQ(parseAllMarks(eleven).size(), 10u);
}

TEST(AllMarksScale, IsTheNextOneTwoOrFiveStep) {
    const std::pair<double, double> cases[] = {{0, 10},    {7, 10},  {10, 10},  {10.5, 20},
                                               {45, 50},   {50, 50}, {51, 100}, {0.3, 0.5},
                                               {120, 200}, {-4, 10}};
    for (const auto& [highest, top] : cases)
        EXPECT_DOUBLE_EQ(scaleTop(highest), top) << highest;
}

TEST(AllMarksChart, AMonthWithoutAMarkIsAGapInItsOwnSlot) {
    const auto shapes = chartShapes(sample(), kW, kH);
    const auto gaps = plotted(shapes, kGapColour);
    // Months 3 and 6 to 10; month 4's "absent" is no number but its other marks are.
    ASSERT_EQ(gaps.size(), 6u);
    // Months 3 and 6 are three slots apart, 6 and 7 one.
    EXPECT_NEAR((gaps[1].x - gaps[0].x) / (gaps[2].x - gaps[1].x), 3, 1e-3);
    for (const Rect& g : gaps)
        EXPECT_GT(g.h, kH / 2) << "a gap spans the plot's height";
}

TEST(AllMarksChart, QuizzesAreBarsOnTheirScaleAndTheExamALineOnItsOwn) {
    const auto shapes = chartShapes(sample(), kW, kH);
    const auto bars = plotted(shapes, kQuizColour);
    // Month 1's four, month 4's two numbers (5 and ٦), month 5's four.
    ASSERT_EQ(bars.size(), 10u);
    const float bottom = bars[0].y + bars[0].h;
    for (const Rect& b : bars)
        EXPECT_FLOAT_EQ(b.y + b.h, bottom) << "bars stand on one base line";
    // The quiz scale runs to 10: month 5's full marks reach the top, month 1's in proportion.
    const float full = bars[6].h;
    EXPECT_FLOAT_EQ(bars[0].h / full, 0.8f);
    EXPECT_FLOAT_EQ(bars[2].h / full, 0.7f);
    EXPECT_FLOAT_EQ(bars[5].h / full, 0.6f);

    // The exam's points: months 1, 2 and 5, on a scale to 50.
    std::vector<Rect> points;
    for (const Rect& r : plotted(shapes, kExamColour))
        points.push_back(r);
    ASSERT_EQ(points.size(), 3u);
    const auto centreY = [](const Rect& r) { return r.y + r.h / 2; };
    EXPECT_NEAR((bottom - centreY(points[0])) / (bottom - centreY(points[2])), 45.0 / 50, 1e-4);
    EXPECT_NEAR((bottom - centreY(points[1])) / (bottom - centreY(points[2])), 40.0 / 50, 1e-4);
    // Joined from month 1 to 2 only: the line breaks at the gap and at month 4 with no exam.
    const auto lines = examLines(shapes);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FLOAT_EQ(lines[0].from.x, points[0].x + points[0].w / 2);
    EXPECT_FLOAT_EQ(lines[0].to.x, points[1].x + points[1].w / 2);
}

TEST(AllMarksChart, NoMarksAtAllIsTenGapsAndNoSeries) {
    const auto shapes = chartShapes(std::vector<MonthMarks>(10), kW, kH);
    EXPECT_EQ(plotted(shapes, kGapColour).size(), 10u);
    EXPECT_TRUE(plotted(shapes, kQuizColour).empty());
    EXPECT_TRUE(plotted(shapes, kExamColour).empty());
    EXPECT_EQ(chartDescription(std::vector<MonthMarks>(10)), "No marks yet.");
}

TEST(AllMarksChart, EveryShapeStaysInsideItsBox) {
    for (const Shape& s : chartShapes(sample(), kW, kH)) {
        if (const auto* r = std::get_if<FilledRect>(&s)) {
            EXPECT_GE(r->where.x, 0);
            EXPECT_GE(r->where.y, 0);
            EXPECT_LE(r->where.x + r->where.w, kW);
            EXPECT_LE(r->where.y + r->where.h, kH);
        } else if (const auto* t = std::get_if<TextAt>(&s)) {
            EXPECT_GT(t->at.x, 0) << t->text;
            EXPECT_LT(t->at.x, kW) << t->text;
            EXPECT_GT(t->at.y - t->size / 2, 0) << t->text;
            EXPECT_LT(t->at.y + t->size / 2, kH) << t->text;
        }
    }
}

TEST(AllMarksTable, ShowsEachMarkAsSentInItsMonthsRowAndADashForNone) {
    auto months = sample();
    months[4].exam = "50 of 50 marks"; // too long for its cell
    const auto texts = all<TextAt>(tableShapes(months, kW, kH));
    const auto rowOf = [&](const std::string& words) {
        std::vector<float> ys;
        for (const TextAt& t : texts)
            if (t.text == words)
                ys.push_back(t.at.y);
        return ys;
    };
    ASSERT_EQ(rowOf("1st Month").size(), 1u);
    ASSERT_EQ(rowOf("4th Month").size(), 1u);
    const float first = rowOf("1st Month")[0], fourth = rowOf("4th Month")[0];
    EXPECT_EQ(rowOf("45"), std::vector<float>{first});
    EXPECT_EQ(rowOf("absent"), std::vector<float>{fourth});
    EXPECT_EQ(rowOf("\xD9\xA6"), std::vector<float>{fourth});
    EXPECT_EQ(rowOf("50 of 5\xE2\x80\xA6").size(), 1u);
    // Month 2's four quizzes, month 3's five marks, month 4's two, months 6 to 10's five each.
    EXPECT_EQ(rowOf("\xE2\x80\x93").size(), 4u + 5 + 2 + 5 * 5);
    for (const char* header : {"Month", "Q1", "Q2", "Q3", "Q4", "Exam"})
        EXPECT_EQ(rowOf(header).size(), 1u) << header;
}

TEST(AllMarksWords, SayEveryMonthAndWhereTheGapsAre) {
    const auto months = sample();
    const std::string table = tableDescription(months);
    EXPECT_NE(table.find("1st Month: quizzes 8, 9, 7, 10; exam 45"), std::string::npos) << table;
    EXPECT_NE(table.find("3rd Month: no marks"), std::string::npos) << table;
    EXPECT_NE(table.find("4th Month: quizzes 5, -, absent, \xD9\xA6; exam -"), std::string::npos);
    EXPECT_EQ(chartDescription(months), "Quiz marks as bars on a scale to 10, the monthly exam as "
                                        "a line on a scale to 50; no marks in months 3, 6, 7, 8, "
                                        "9, 10.");
}

} // namespace
} // namespace sabora::marks
