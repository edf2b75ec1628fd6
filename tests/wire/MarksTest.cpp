#include <gtest/gtest.h>

#include <optional>

#include "wire/Marks.h"

namespace sabora {
namespace {

TEST(MarkValue, IsANonNegativeDecimalInEitherSetOfDigits) {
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
        {"\xD9", std::nullopt},     // a cut character
        {"\xD9\xAA", std::nullopt}, // U+066A, the Arabic percent sign
    };
    for (const Case& c : cases) {
        EXPECT_EQ(markValue(c.text), c.value) << c.text;
        EXPECT_EQ(isMark(c.text), c.value.has_value()) << c.text;
    }
}

} // namespace
} // namespace sabora
