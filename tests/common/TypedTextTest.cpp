#include <string>

#include <gtest/gtest.h>

#include "hosts/common/TypedText.h"
#include "wire/Separators.h"

namespace sabora {
namespace {

struct Case {
    const char* shown; // as the server sent it
    const char* drawn;
};

TEST(TypedText, EachLookAlikeIsDrawnAsTheSeparatorTypedAndEveryOtherCharacterAsItIs) {
    const Case cases[] = {
        {"50\uFF05 \uFF20 the centre", "50% @ the centre"},
        {"\uFF04\uFF3E\uFF40\uFF0A\uFF0F\uFF3F", "$^`*/_"},
        {"خصم 50\uFF05 للحجز", "خصم 50% للحجز"},
        // Other full-width letters and signs, and the presentation forms that share the lead
        // byte, are no stand-ins for anything.
        {"\uFF01\uFF21\uFF10\uFF06", "\uFF01\uFF21\uFF10\uFF06"},
        {"\uFEF2\uFE92\uFEE0\uFED7", "\uFEF2\uFE92\uFEE0\uFED7"},
        {"100%", "100%"},
        {"", ""},
        // A look-alike cut short at the end stays as the bytes it is.
        {"50\xEF\xBC", "50\xEF\xBC"},
        {"\xEF\xEF\xBC\x85", "\xEF%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(asTyped(c.shown), c.drawn) << c.shown;
}

TEST(TypedText, WhatTheServerCleanedIsDrawnAsItWasTyped) {
    std::string typed = "Exam 5/6 at 9:30 @ room_2, 20% off * $5 ^ `ok` ";
    for (const LookAlike& l : kLookAlikes)
        typed += std::string("x") + l.ascii;
    const std::string sent = clean(typed, "%$@^`*/_");
    ASSERT_NE(sent, typed);
    EXPECT_EQ(asTyped(sent), typed);
}

} // namespace
} // namespace sabora
