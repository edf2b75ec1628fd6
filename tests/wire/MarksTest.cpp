#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wire/Marks.h"

namespace sabora {
namespace {

TEST(ReadMark, NumbersUpToTheHighestInAnyOfThePhonesDigits) {
    struct Case {
        std::string typed;
        std::optional<std::string> stored;
    };
    const std::optional<std::string> no;
    const Case cases[] = {
        {"0", "0"},
        {"17", "17"},
        {"100", "100"},
        {" 45\t", "45"},
        {"007", "7"},
        {"00", "0"},
        {"9.5", "9.5"},
        {"9.25", "9.25"},
        {"100.0", "100.0"},
        {"0.5", "0.5"},
        {"\xD9\xA9", "9"},                   // Arabic-Indic nine
        {"\xD9\xA1\xD9\xA7", "17"},          // Arabic-Indic one, seven
        {"\xDB\xB4\xDB\xB5", "45"},          // Eastern Arabic-Indic four, five
        {"\xD9\xA9\xD9\xAB\xD9\xA5", "9.5"}, // Arabic decimal separator
        {"1\xD9\xA7", "17"},                 // mixed digits read as digits
        {"", ""},                            // blank clears the mark
        {"   ", ""},
        {"abc", no},
        {"150", no},
        {"100.5", no},
        {"101", no},
        {"-5", no},
        {"+5", no},
        {"9.", no},
        {".5", no},
        {"9.125", no},
        {"9..5", no},
        {"9.5.1", no},
        {"1e2", no},
        {"1,5", no},
        {"4 5", no},
        {"17/20", no},
        {"\xEF\xBC\x91", no}, // a fullwidth digit is not one of the phone's digits
        {"\xFF", no},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readMark(c.typed), c.stored) << '"' << c.typed << '"';
}

} // namespace
} // namespace sabora
