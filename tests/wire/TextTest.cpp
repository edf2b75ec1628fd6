/*
 * Fixes how replies are split, how integers, names and digits are read, and what the stored keys
 * and dates look like. Several tests walk a table and print the input that failed, so a new case
 * is one more row. Expected values are written out as literals instead of being built by the code
 * under test, so a changed key or date form fails here. The tests share no state and need no
 * order.
 */
#include <gtest/gtest.h>

#include "wire/AssessmentKey.h"
#include "wire/Dates.h"
#include "wire/Text.h"

namespace sabora {
namespace {

using Fields = std::vector<std::string>;

TEST(SplitReply, EverySeparatorEndsAFieldAndEmptyFieldsStay) {
    struct Case {
        std::string text;
        char separator;
        Fields fields;
    };
    const Case cases[] = {
        {"", '%', {""}},
        {"%", '%', {"", ""}},
        {"a", '%', {"a"}},
        {"a%b", '%', {"a", "b"}},
        {"a%b%", '%', {"a", "b", ""}},
        {"%%a%%", '%', {"", "", "a", "", ""}},
        {" 12 %a% x ", '%', {" 12 ", "a", " x "}},
        {"X$Y$", '$', {"X", "Y", ""}},
        {"a%b@c%d@", '@', {"a%b", "c%d", ""}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitReply(c.text, c.separator), c.fields) << '"' << c.text << '"';
        // The field count is the separator count plus one, whatever the text holds: "%%a%%" has
        // four separators and gives five fields. Empty text still gives one empty field, never an
        // empty list.
        const auto separators = std::count(c.text.begin(), c.text.end(), c.separator);
        EXPECT_EQ(splitReply(c.text, c.separator).size(), static_cast<std::size_t>(separators + 1));
    }
}

TEST(ParseInt32, SignBlanksAndRange) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> value;
    };
    // The rows on either side of the 32-bit limits demand a refusal, not a wrapped or clamped
    // number: 2147483647 is read and 2147483648 is not. The last row is that same 2147483648 in
    // Arabic-Indic digits, so the range must hold for them too. Digits of different scripts may
    // mix within one number.
    const Case cases[] = {
        {"0", 0},
        {"1234", 1234},
        {"  42\t", 42},
        {"+7", 7},
        {"-7", -7},
        {"007", 7},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"12345678901", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"-", std::nullopt},
        {"+-1", std::nullopt},
        {"1 2", std::nullopt},
        {"12a", std::nullopt},
        {"abc123", std::nullopt},
        {"1.5", std::nullopt},
        {"- 1", std::nullopt},
        {"\u0661\u0660\u0660\u0661", 1001},
        {" \u06F4\u06F2 ", 42},
        {"-\u0667", -7},
        {"1\u0660\u06F0", 100},
        {"\u0661a", std::nullopt},
        {"\u0662\u0661\u0664\u0667\u0664\u0668\u0663\u0666\u0664\u0668", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(TeacherNames, WireAndDisplayForms) {
    EXPECT_EQ(toWireName("Teacher One"), "Teacher_One");
    EXPECT_EQ(toDisplayName("Teacher_One"), "Teacher One");
    // The round trip starts from the wire form: "A_B_C" is shown as "A B C" and gets both
    // underscores back.
    EXPECT_EQ(toWireName(toDisplayName("A_B_C")), "A_B_C");
}

TEST(TeacherNames, WireNamesHoldNoBlankControlOrSeparator) {
    struct Case {
        std::string name;
        bool wire;
    };
    // A name with "%", "$" or "@" in it would be cut in two when a reply is split at that
    // character. The two long rows put the limit at exactly 100.
    const Case cases[] = {
        {"Teacher_Alpha", true},
        {"\xD9\x85\xD9\x86\xD9\x89", true}, // Arabic letters
        {std::string(100, 'a'), true},
        {std::string(101, 'a'), false},
        {"", false},
        {"Teacher Alpha", false},
        {"Tab\there", false},
        {"A%B", false},
        {"A$B", false},
        {"A@B", false},
        {"A^B", false},
        {"A`B", false},
        {"A*B", false},
        {"A/B", false},
        {"bad\xC3", false}, // cut UTF-8
        {"\x7F", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isWireName(c.name), c.wire) << '"' << c.name << '"';
}

TEST(WesternDigits, EveryKindOfDigitReadsAsItsAsciiDigitAndNothingElseChanges) {
    struct Case {
        const char* typed;
        const char* read;
    };
    // The two Arabic digit ranges lie apart, U+0660 to U+0669 and U+06F0 to U+06F9, so each has
    // its own row. A lone 0xD9 is the lead byte of the first range with nothing after it, so a
    // reader must check the length before it looks at a second byte.
    const Case cases[] = {
        {"0123456789", "0123456789"},
        {"\u0660\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", "0123456789"},
        {"\u06F0\u06F1\u06F2\u06F3\u06F4\u06F5\u06F6\u06F7\u06F8\u06F9", "0123456789"},
        {"+20 \u0661\u06F2-3", "+20 12-3"},
        {"\u0645\u0646\u0649 \u0660", "\u0645\u0646\u0649 0"},
        {"\xD9", "\xD9"}, // a cut-short sequence stays as it was
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(westernDigits(c.typed), c.read) << c.typed;
}

TEST(CharacterCount, CountsCodePointsNotBytes) {
    EXPECT_EQ(characterCount("01234567890"), 11u);
    // Four Arabic letters take eight bytes in UTF-8, so a byte count would give 8 here.
    EXPECT_EQ(characterCount("قلبي"), 4u);
    EXPECT_EQ(characterCount(""), 0u);
}

TEST(AssessmentKeys, FortyQuizzesMonthMajorAndTenExams) {
    const auto quizzes = AssessmentKey::quizKeys();
    // ASSERT ends the test on a wrong size, before the lines below index past the end of a shorter
    // list.
    ASSERT_EQ(quizzes.size(), 40u);
    EXPECT_EQ(quizzes[0], "Quiz1_1");
    EXPECT_EQ(quizzes[3], "Quiz1_4");
    EXPECT_EQ(quizzes[4], "Quiz2_1");
    EXPECT_EQ(quizzes[39], "Quiz10_4");
    const auto exams = AssessmentKey::examKeys();
    ASSERT_EQ(exams.size(), 10u);
    EXPECT_EQ(exams[0], "Monthly_Exam_1");
    EXPECT_EQ(exams[9], "Monthly_Exam_10");
}

TEST(Dates, ParsesOnlyTheExactPattern) {
    EXPECT_EQ(parseDdMmYyyy("05-03-2019"), (Date{5, 3, 2019}));
    EXPECT_EQ(parseDdMmYyyy("29-02-2024"), (Date{29, 2, 2024}));
    // Each entry breaks one part of the pattern or the calendar; 29 February is refused in 2023
    // but read in 2024 above.
    for (const char* bad :
         {"5-3-2019", "05/03/2019", "05-03-19", " 05-03-2019", "05-03-2019 ", "32-01-2019",
          "29-02-2023", "00-01-2019", "05-13-2019", "ab-cd-efgh", ""})
        EXPECT_EQ(parseDdMmYyyy(bad), std::nullopt) << bad;
    EXPECT_EQ(formatDdMmYyyy({5, 3, 2019}), "05-03-2019");
    EXPECT_LT((Date{5, 3, 2019}), (Date{12, 11, 2019}));
}

} // namespace
} // namespace sabora
