#include "hosts/common/FribidiShaper.h"
#include "hosts/common/RememberingShaper.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sabora {
namespace {

// The code points of a UTF-8 text, so that failures show which form came out.
std::vector<char32_t> codePoints(const std::string& text) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const int more = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        char32_t c = more == 0 ? lead : lead & (0x3F >> more);
        for (int k = 1; k <= more; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(c);
        i += more + 1;
    }
    return out;
}

struct Case {
    std::string input;
    bool showDiacritics;
    bool hinduDigits;
    std::vector<char32_t> expected;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

class ShapedText : public testing::TestWithParam<Case> {};

TEST_P(ShapedText, ComesOutJoinedInVisualOrder) {
    const Case& c = GetParam();
    FribidiShaper shaper;
    EXPECT_EQ(codePoints(shaper.shape(c.input, c.showDiacritics, c.hinduDigits)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FribidiShaper, ShapedText,
    testing::Values(
        // Final ya, medial ba, medial lam, initial qaf, read left to right.
        Case{"قلبي", false, true, {0xFEF2, 0xFE92, 0xFEE0, 0xFED7}},
        // Hindu digits go to the left of the word and keep their own order.
        Case{"الصف 3", false, true, {0x0663, ' ', 0xFED2, 0xFEBC, 0xFEDF, 0xFE8D}},
        Case{"الإصدار 1.0",
             false,
             true,
             // Lam with alef-hamza below is a ligature too.
             {0x0661, '.', 0x0660, ' ', 0xFEAD, 0xFE8D, 0xFEAA, 0xFEBB, 0xFEF9, 0xFE8D}},
        Case{"الصف 12", false, false, {'1', '2', ' ', 0xFED2, 0xFEBC, 0xFEDF, 0xFE8D}},
        // Fatha, shadda and kasra dropped; the letters still join as without them.
        Case{"مُحَمَّد", false, true, {0xFEAA, 0xFEE4, 0xFEA4, 0xFEE3}},
        // Shown, each mark follows its letter.
        Case{"بَ", true, true, {0xFE8F, 0x064E}},
        // Lam-alef becomes one ligature and leaves no filler behind.
        Case{"سلام", false, true, {0xFEE1, 0xFEFC, 0xFEB3}}, Case{"لا", false, true, {0xFEFB}},
        // Lines are shaped one by one and stay in their order.
        Case{"قلبي\nلا", false, true, {0xFEF2, 0xFE92, 0xFEE0, 0xFED7, '\n', 0xFEFB}}));

TEST(FribidiShaper, TextWithoutArabicLettersKeepsItsOrder) {
    FribidiShaper shaper;
    for (const std::string text : {"Login", "Sign in!", "(Back)", "ID: 1024", "", "\n"})
        EXPECT_EQ(shaper.shape(text, false, false), text);
    EXPECT_EQ(shaper.shape("Class 3", false, true), "Class \u0663");
}

TEST(FribidiShaper, BytesThatAreNotUtf8BecomeReplacementCharacters) {
    FribidiShaper shaper;
    EXPECT_EQ(shaper.shape("a\xFF"
                           "b\xC3",
                           false, false),
              "a\uFFFDb\uFFFD");
    EXPECT_EQ(shaper.shape("\xED\xA0\x80", false, false), "\uFFFD\uFFFD\uFFFD");
}

} // namespace
} // namespace sabora

namespace sabora {
namespace {

TEST(RememberingShaper, GivesBackTheLogicalTextOfWhatItShaped) {
    RememberingShaper shaper;
    const std::string shaped = shaper.shape("الصف 3", false, true);
    EXPECT_EQ(shaped, FribidiShaper().shape("الصف 3", false, true));
    // Logical order, the switches applied: the digit already Arabic-Indic.
    EXPECT_EQ(shaper.logical(shaped), "الصف \u0663");
    EXPECT_EQ(shaper.logical(shaper.shape("قلبي\nلا", false, true)), "قلبي\nلا");
    // Text it never produced, or that reads the same both ways, has no logical form.
    EXPECT_EQ(shaper.logical("\uFEF2\uFE92"), std::nullopt);
    EXPECT_EQ(shaper.shape("Login", false, false), "Login");
    EXPECT_EQ(shaper.logical("Login"), std::nullopt);
}

TEST(RememberingShaper, ForgetsTheOldestFormsFirst) {
    RememberingShaper shaper;
    const std::string first = shaper.shape("قلبي", false, false);
    for (std::size_t i = 0; i < RememberingShaper::kRemembered; ++i)
        shaper.shape("قلب " + std::to_string(i), false, false);
    EXPECT_EQ(shaper.logical(first), std::nullopt);
    EXPECT_EQ(shaper.logical(shaper.shape("قلب 7", false, false)), "قلب 7");
}

} // namespace
} // namespace sabora
