// The small rules the endpoints lean on: the app's integers, form decoding, the fixed key
// lists, the password rules and the look-alike characters.
#include "wire/Text.h"
#include "server/common/Form.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Keys.h"
#include "wire/PasswordRules.h"
#include "wire/Separators.h"

#include <gtest/gtest.h>

namespace sabora::server {
namespace {

TEST(TextTest, IntegersReadAsTheAppReadsThem) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> value;
    };
    // Spaces at the ends, one sign and leading zeros are taken, and " 0315 " is decimal, not
    // octal. A space inside, a second sign or a trailing letter spoils the whole text. One above
    // 2147483647 gives no value rather than wrapping round, while -2147483648 still fits.
    const Case cases[] = {
        {"315", 315},
        {" 0315 ", 315},
        {"-7", -7},
        {"+7", 7},
        {"\t42\n", 42},
        {"2147483647", 2147483647},
        {"2147483648", std::nullopt},
        {"-2147483648", INT32_MIN},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"1 2", std::nullopt},
        {"+-1", std::nullopt},
        {"--1", std::nullopt},
        {"99999999999", std::nullopt},
    };
    // The quotes make spaces at the ends visible in a failure.
    for (const Case& c : cases)
        EXPECT_EQ(parseInt32(c.text), c.value) << '"' << c.text << '"';
}

TEST(TextTest, FormKeepsOrderAndRepeatsAndDecodesPlusAndPercent) {
    // Both values of b stay in fields(), but find() gives the first, 2 and not 3. A name without
    // '=' reads like one with an empty value.
    const Form f = Form::parse("b=2&a=1&b=3&name=Mona+Ali&sym=%25%40%24&empty=&flag");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"b", "2"},     {"a", "1"},    {"b", "3"},  {"name", "Mona Ali"},
        {"sym", "%@$"}, {"empty", ""}, {"flag", ""}};
    EXPECT_EQ(f.fields(), expected);
    EXPECT_EQ(f.find("b"), "2");
    EXPECT_THROW(static_cast<void>(f.require("missing")), Refusal);
}

TEST(TextTest, AssessmentKeysAreExactlyTheFortyQuizzesAndTenExams) {
    int quizzes = 0, exams = 0;
    // The loops try 72 quiz names and 12 exam names, more than there are keys, so a limit that let
    // one more in would raise the count.
    for (int m = 0; m <= 11; ++m) {
        for (int q = 0; q <= 5; ++q)
            quizzes += isQuizKey("Quiz" + std::to_string(m) + "_" + std::to_string(q));
        exams += isExamKey("Monthly_Exam_" + std::to_string(m));
    }
    EXPECT_EQ(quizzes, 40);
    EXPECT_EQ(exams, 10);
    for (const char* bad : {"Quiz01_1", "Quiz1_01", "quiz1_1", "Quiz1_1 ", "Monthly_Exam_01",
                            "Monthly_Exam_", "Quiz_1", "Quiz1"})
        EXPECT_FALSE(isAssessmentKey(bad)) << bad;
    // Positions start at 0 with four to each first number: q2_3 is 1 * 4 + 2 = 6, and q10_4 is 9 *
    // 4 + 3 = 39.
    EXPECT_EQ(quizAnswerPosition("q1_1"), 0);
    EXPECT_EQ(quizAnswerPosition("q2_3"), 6);
    EXPECT_EQ(quizAnswerPosition("q10_4"), 39);
    EXPECT_EQ(examAnswerPosition("e10"), 9);
    EXPECT_EQ(quizAnswerPosition("Quiz1_1"), std::nullopt);
    EXPECT_EQ(examAnswerPosition("e0"), std::nullopt);
}

TEST(TextTest, PasswordRulesAreTheApps) {
    struct Case {
        const char* password;
        bool ok;
    };
    // A password that reads as a 32-bit integer is refused, its sign and outer spaces included.
    // The last row is five two-byte letters and a digit, accepted as abc123 is.
    const Case cases[] = {
        {"abc123", true},
        {"abcdef", false},
        {"ab1", false},
        {"123456", false},
        {"-123456", false},
        {" 123456 ", false},
        {"12345678901", true}, // outside 32 bits: not read as a number
        {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7"
         "1",
         true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(passwordAcceptable(c.password), c.ok) << c.password;
}

TEST(TextTest, SeparatorsBecomeLookAlikesAndOtherTextStays) {
    // Only characters named in the second argument change, so '@' stays. The literal is split
    // because a hex escape takes in every hex digit after it, and the b would join \x85.
    EXPECT_EQ(clean("a%b@c", "%"), "a\xEF\xBC\x85"
                                   "b@c");
    EXPECT_EQ(clean("$^`*/_", "$^`*/_"),
              "\xEF\xBC\x84\xEF\xBC\xBE\xEF\xBD\x80\xEF\xBC\x8A\xEF\xBC\x8F\xEF\xBC\xBF");
    EXPECT_EQ(clean("\xD9\x85 plain", "%@"), "\xD9\x85 plain");
    // The separator named last may come first in the text.
    EXPECT_EQ(clean("x@y%z", "%@"), "x\xEF\xBC\xA0y\xEF\xBC\x85z");
    // Separators first, last and side by side; what is there already stays.
    std::string out = "kept%";
    appendClean(out, "%%a@", "%@");
    EXPECT_EQ(out, "kept%\xEF\xBC\x85\xEF\xBC\x85"
                   "a\xEF\xBC\xA0");
}

TEST(TextTest, Utf8IsCheckedStrictly) {
    EXPECT_TRUE(isValidUtf8("plain \xD9\x85 \xF0\x9F\x98\x80"));
    // In turn: a byte UTF-8 never uses, a slash in two bytes and again in three where one is
    // enough, a surrogate, and a letter cut short, alone and at the end of good text.
    for (const char* bad :
         {"\xFF", "\xC0\xAF", "\xE0\x80\xAF", "\xED\xA0\x80", "\xD9", "plain then \xD9"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

// Bytes sent as they are, not escaped, are held to the same rules as escaped ones.
TEST(TextTest, FormRefusesUnescapedBytesThatAreNotUtf8OrAreNul) {
    EXPECT_EQ(Form::parse("name=\xD9\x85x").find("name"), "\xD9\x85x");
    EXPECT_EQ(Form::parse("na\x01me=a\x7F").find("na\x01me"), "a\x7F");
    // The length 8 is given because a string built from the bare literal would end at the NUL.
    for (const std::string& bad :
         {std::string("name=ab\xFF"), std::string("na\xC0\xAFme=x"), std::string("name=a\0b", 8)})
        EXPECT_THROW(static_cast<void>(Form::parse(bad)), Refusal) << bad;
}

} // namespace
} // namespace sabora::server
