#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "wire/Percent.h"

namespace sabora {
namespace {

TEST(PercentDecode, EscapesPlusAndRefusals) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        Plus plus;
        std::string refused;
        std::optional<std::string> decoded;
    };
    const Case cases[] = {
        {"", Plus::Blank, "", ""},
        {"plain", Plus::Blank, "", "plain"},
        {"%41%62", Plus::Kept, "", "Ab"},
        // Either case, mixed in one escape.
        {"%2f%2F%2e%aF%Af", Plus::Kept, "", "//.\xAF\xAF"},
        {"%D8%B3", Plus::Kept, "", "\xD8\xB3"},
        // Decoded once only.
        {"%252e", Plus::Kept, "", "%2e"},
        // "+" is a blank in a form body and itself in a path; an escaped "+" is always "+".
        {"a+b", Plus::Blank, "", "a b"},
        {"a+b", Plus::Kept, "", "a+b"},
        {"%2B+", Plus::Blank, "", "+ "},
        {"%00", Plus::Blank, "", "\0"s},
        // Malformed: a "%" without two hexadecimal digits after it, anywhere.
        {"%", Plus::Blank, "", std::nullopt},
        {"%4", Plus::Blank, "", std::nullopt},
        {"ab%4", Plus::Blank, "", std::nullopt},
        {"%zz", Plus::Blank, "", std::nullopt},
        {"%g0", Plus::Kept, "", std::nullopt},
        {"%0g", Plus::Kept, "", std::nullopt},
        {"% 1", Plus::Kept, "", std::nullopt},
        {"%+1", Plus::Blank, "", std::nullopt},
        {"100%", Plus::Kept, "", std::nullopt},
        // A refused byte is refused only when escaped.
        {"a/b", Plus::Kept, "\0/\\"s, "a/b"},
        {"a%2Fb", Plus::Kept, "\0/\\"s, std::nullopt},
        {"a%2fb", Plus::Kept, "\0/\\"s, std::nullopt},
        {"a%5Cb", Plus::Kept, "\0/\\"s, std::nullopt},
        {"a%00b", Plus::Kept, "\0/\\"s, std::nullopt},
        {"a%2Eb", Plus::Kept, "\0/\\"s, "a.b"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentDecode(c.text, c.plus, c.refused), c.decoded)
            << '"' << c.text << "\" plus " << (c.plus == Plus::Blank ? "blank" : "kept");
}

} // namespace
} // namespace sabora
