/*
 * Checks decoding, validation and encoding of UTF-8 on good and broken input. Decoding never fails
 * as a whole: it puts R in place of what it can't read and keeps the text around it. Validation is
 * the strict counterpart that rejects such input.
 */
#include <gtest/gtest.h>

#include "wire/Text.h"
#include "wire/Utf8.h"

namespace sabora {
namespace {

constexpr char32_t R = kReplacementCharacter;

TEST(Utf8, EveryBadByteReadsAsOneReplacementAndDecodingGoesOn) {
    struct Case {
        const char* name;
        std::string bytes;
        std::u32string decoded;
    };
    // A broken sequence costs one R per byte, not one for the whole: the three bytes of an encoded
    // surrogate give three.
    const Case cases[] = {
        {"ascii", "ab", U"ab"},
        {"two, three and four bytes", "\xD9\x85\xE2\x80\xA2\xF0\x9F\x98\x80",
         U"\u0645\u2022\U0001F600"},
        {"stray continuation", "a\x80z", {U'a', R, U'z'}},
        {"lead without continuation", "\xD9z", {R, U'z'}},
        {"cut at the end", "a\xE2\x80", {U'a', R, R}},
        {"overlong slash", "\xC0\xAF", {R, R}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
        {"surrogate", "\xED\xA0\x80", {R, R, R}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
        {"no sequence starts with F5", "\xF5z", {R, U'z'}},
        {"a replacement character is text", "\xEF\xBF\xBD", {R}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeUtf8(c.bytes), c.decoded) << c.name;
        EXPECT_EQ(characterCount(c.bytes), c.decoded.size()) << c.name;
    }
}

TEST(Utf8, ValidOnlyWithoutABadByte) {
    EXPECT_TRUE(isValidUtf8(""));
    // The text ends in a properly encoded U+FFFD, which is valid. Looking for R in decoded text
    // therefore can't replace isValidUtf8.
    EXPECT_TRUE(isValidUtf8("\xD9\x82\xD9\x84\xD8\xA8\xD9\x8A \xEF\xBF\xBD"));
    for (const char* bad : {"a\x80", "\xD9", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"})
        EXPECT_FALSE(isValidUtf8(bad)) << bad;
}

TEST(Utf8, EncodingRoundTripsAndRefusesWhatIsNoCharacter) {
    std::string out;
    // The characters take one, two, three and four bytes, and U+10FFFF is the highest code point.
    for (char32_t c : {U'a', U'\u0645', U'\uFEF2', U'\U0001F600', char32_t{0x10FFFF}})
        appendUtf8(out, c);
    EXPECT_EQ(decodeUtf8(out),
              (std::u32string{U'a', U'\u0645', U'\uFEF2', U'\U0001F600', 0x10FFFF}));
    std::string bad;
    appendUtf8(bad, 0xD800);
    appendUtf8(bad, 0x110000);
    EXPECT_EQ(decodeUtf8(bad), (std::u32string{R, R}));
}

} // namespace
} // namespace sabora
