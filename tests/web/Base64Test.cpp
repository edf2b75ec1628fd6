// The browser build decodes Base64 itself (libsodium is not built for it); it must read every
// text exactly as the native hosts' decoder, which is libsodium's, does.
#include "hosts/web/Base64.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <random>
#include <string>

#include "hosts/common/PictureDecoder.h"

namespace sabora::web {
namespace {

std::vector<std::uint8_t> bytesOf(std::string_view text) {
    return {text.begin(), text.end()};
}

TEST(Base64, ReadsTheStandardAlphabetWithPadding) {
    struct Case {
        const char* text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TW\r\nFu IA==\n", "Man "},
        {"+/+/", "\xfb\xff\xbf"},
        {"TWE", std::nullopt},      // unpadded
        {"TQ=", std::nullopt},      // half the padding
        {"TQ==TWFu", std::nullopt}, // data after the padding
        {"T===", std::nullopt},     // padding too early
        {"TR==", std::nullopt},     // unused bits set
        {"TWF=", std::nullopt},     // unused bits set
        {"TW-u", std::nullopt},     // the URL alphabet is not this one
        {"TW\tFu", std::nullopt},   // a tab is not skipped
        {"====", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        if (c.bytes) {
            EXPECT_EQ(*decoded, bytesOf(*c.bytes));
        }
    }
}

TEST(Base64, AgreesWithLibsodiumOnRandomTexts) {
    // The native hosts' own decoder, libsodium underneath; it also initialises libsodium.
    const PictureDecoder native;
    std::mt19937 random(12345);
    const std::string letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/= \r\n-_.";
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 14);
        for (int i = 0; i < length; ++i)
            text += letters[random() % letters.size()];
        SCOPED_TRACE(text);
        ASSERT_EQ(decodeBase64(text), native.decodeBase64(text));
    }
    // And on encodings of random bytes, with line breaks where a mail body would have them.
    for (int round = 0; round < 500; ++round) {
        std::string bytes(random() % 200, '\0');
        for (char& b : bytes)
            b = static_cast<char>(random());
        std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL),
                         '\0');
        sodium_bin2base64(text.data(), text.size(),
                          reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                          sodium_base64_VARIANT_ORIGINAL);
        text.pop_back();
        for (std::size_t at = 76; at < text.size(); at += 78)
            text.insert(at, "\r\n");
        ASSERT_EQ(decodeBase64(text), std::optional(bytesOf(bytes)));
    }
}

} // namespace
} // namespace sabora::web
