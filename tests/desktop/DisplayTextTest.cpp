// Which texts the window shapes for display, and which it leaves alone.
#include <gtest/gtest.h>

#include "hosts/common/FribidiShaper.h"
#include "hosts/desktop/DisplayText.h"
#include "tests/support/FakePlatform.h"
#include "wire/Text.h"

namespace sabora::desktop {
namespace {

TEST(DisplayForm, ShapesTypedArabicOnlyAndNeverShapesTwice) {
    test::MarkerShaper marker; // shows what was shaped, and with which switches
    struct Case {
        const char* typed;
        const char* shown;
    } cases[] = {
        {"قلبي", "shaped[d](قلبي)"},       // typed Arabic: diacritics shown, digits as typed
        {"قلبي 12", "shaped[d](قلبي 12)"}, // digits stay Western
        {"Ahmed 12", "Ahmed 12"},          // nothing to shape
        {"", ""},
        {"\uFEF2\uFE92\uFEE0\uFED7", "\uFEF2\uFE92\uFEE0\uFED7"}, // already in display form
        {"\uFEF2\uFE92 قلب", "\uFEF2\uFE92 قلب"},                 // partly: left as it is
    };
    for (const auto& c : cases)
        EXPECT_EQ(displayForm(c.typed, marker), c.shown) << c.typed;
}

TEST(DisplayForm, TheRealShaperJoinsTypedArabicRightToLeft) {
    FribidiShaper shaper;
    EXPECT_EQ(displayForm("قلبي", shaper), "\uFEF2\uFE92\uFEE0\uFED7");
}

TEST(ReadsRightToLeft, ArabicLettersOrTheirPresentationFormsAnywhere) {
    EXPECT_TRUE(readsRightToLeft("قلبي"));
    EXPECT_TRUE(readsRightToLeft("Version \uFEF2"));
    EXPECT_TRUE(readsRightToLeft("\u0661.\u0660")); // Arabic-Indic digits belong to the block
    EXPECT_FALSE(readsRightToLeft("Marks 10"));
    EXPECT_FALSE(readsRightToLeft("\xFF\xFE broken bytes"));
}

TEST(WrapLines, BreaksAtBlanksKeepingTheWordsInReadingOrder) {
    // Ten pixels a character: a line holds ten.
    const LineWidth tenEach = [](std::string_view line) { return 10.0f * characterCount(line); };
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"one two three four", {"one two", "three four"}},
        {"من فضلك اكتب كل بياناتك", {"من فضلك", "اكتب كل", "بياناتك"}}, // the first words first
        {"short", {"short"}},
        {"", {""}},
        {"a verylongwordindeed b", {"a", "verylongwordindeed", "b"}},  // alone on its line
        {"first\nsecond line here", {"first", "second", "line here"}}, // breaks stay
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLines(c.text, 100, tenEach), c.lines) << c.text;
    EXPECT_EQ(wrapLines("one two three four five six", 100, tenEach, 2),
              (Lines{"one two", "three four"}));
}

TEST(WrapLines, CutsAWordTooWideBetweenItsCharactersWhenAsked) {
    const LineWidth tenEach = [](std::string_view line) { return 10.0f * characterCount(line); };
    using Lines = std::vector<std::string>;
    struct Case {
        const char* text;
        Lines lines;
    } cases[] = {
        {"0000;0001;0002;0003;0004", {"0000;0001;", "0002;0003;", "0004"}},
        {"a verylongwordindeed b", {"a", "verylongwo", "rdindeed b"}}, // its rest starts a line
        {"abcdefghij", {"abcdefghij"}},                                // exactly fits: whole
        {"مدرسةالعلومالحديثةجدا", {"مدرسةالعلو", "مالحديثةجد", "ا"}},  // characters, not bytes
        {"one two", {"one two"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wrapLines(c.text, 100, tenEach, SIZE_MAX, true), c.lines) << c.text;
    EXPECT_EQ(wrapLines("abcdefghijklmnopqrstuvwxyz", 100, tenEach, 2, true),
              (Lines{"abcdefghij", "klmnopqrst"}));
    // Narrower than one character: one a line, never none.
    EXPECT_EQ(wrapLines("abc", 5, tenEach, SIZE_MAX, true), (Lines{"a", "b", "c"}));
}

TEST(Bullets, OneACharacterWhateverItsLength) {
    EXPECT_EQ(bullets("ab"), "\u2022\u2022");
    EXPECT_EQ(bullets("قل"), "\u2022\u2022");
    EXPECT_EQ(bullets(""), "");
}

} // namespace
} // namespace sabora::desktop
