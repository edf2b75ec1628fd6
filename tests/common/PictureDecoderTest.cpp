/*
 * Checks the two steps from a base64 text to pixels: decodeBase64 gives the bytes, and decodeImage
 * reads those into a Picture owned by the caller and says whether it could. The inputs are made on
 * the spot, the base64 by libsodium and the PNG and JPEG by stb_image_write, so the tests need no
 * sample files.
 */
#include "hosts/common/PictureDecoder.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sodium.h>
#include <stb_image_write.h>

namespace sabora {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

std::string base64(const Bytes& bytes) {
    // The length from the macro includes a terminating zero: 3 bytes give 5, of which 4 are left
    // after the pop_back.
    std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(),
                      sodium_base64_VARIANT_ORIGINAL);
    text.pop_back(); // the terminating zero
    return text;
}

// stb_image_write may hand over a picture in several pieces, so each call appends to the vector
// passed as context.
void appendBytes(void* context, void* data, int size) {
    auto& out = *static_cast<Bytes*>(context);
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), bytes, bytes + size);
}

// A 3 x 2 picture with a distinct colour in every pixel.
const Bytes kPixels = {
    255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 128, 40, 50, 60, 0, 70, 80, 90, 255,
};

Bytes png(int width, int height, const Bytes& rgba) {
    Bytes out;
    // The last argument is the length of a row in bytes, 12 for a picture 3 pixels wide.
    stbi_write_png_to_func(appendBytes, &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

TEST(PictureDecoder, ReadsBase64OfTheStandardAlphabet) {
    struct Case {
        std::string text;
        // No value means the text must be refused, which differs from an empty result: the empty
        // text decodes to no bytes.
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", ""},
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TQ==", "M"},
        {"TW\r\nFu TQ\n==\n", "ManM"},
        {"+/+/", "\xFB\xFF\xBF"},
        {"TWF", std::nullopt},    // padding missing
        {"TQ=", std::nullopt},    // padding cut short
        {"TW=u", std::nullopt},   // padding inside
        {"-_-_", std::nullopt},   // the URL alphabet
        {"TW\tFu", std::nullopt}, // only blanks and line breaks are skipped
        {"TWFu!", std::nullopt},
    };
    PictureDecoder decoder;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto decoded = decoder.decodeBase64(c.text);
        ASSERT_EQ(decoded.has_value(), c.bytes.has_value());
        if (c.bytes) {
            EXPECT_EQ(*decoded, bytesOf(*c.bytes));
        }
    }
}

TEST(PictureDecoder, LineBreaksEvery76CharactersDecodeTheSame) {
    Bytes bytes(1000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + 3);
    const std::string flat = base64(bytes);
    std::string wrapped;
    // 1000 bytes make 1336 characters, so 17 full lines and a last one of 44 that ends in padding.
    for (std::size_t i = 0; i < flat.size(); i += 76)
        wrapped += flat.substr(i, 76) + "\r\n";

    PictureDecoder decoder;
    EXPECT_EQ(decoder.decodeBase64(flat), bytes);
    EXPECT_EQ(decoder.decodeBase64(wrapped), bytes);
}

TEST(PictureDecoder, DecodesAPngFromBase64ToItsSizeAndPixels) {
    PictureDecoder decoder;
    const auto bytes = decoder.decodeBase64(base64(png(3, 2, kPixels)));
    ASSERT_TRUE(bytes);
    Picture picture;
    const auto before = picture.generation;

    ASSERT_TRUE(decoder.decodeImage(*bytes, picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.rgba, kPixels);
    // A changed generation tells users of the picture that its content is new.
    EXPECT_NE(picture.generation, before);
}

TEST(PictureDecoder, DecodesAJpegToItsSize) {
    // JPEG loses detail, so the test compares sizes and no pixels. Three channels go in and four
    // come out: 16 * 8 * 4 = 512 bytes.
    Bytes rgb(16 * 8 * 3, 200);
    Bytes jpeg;
    stbi_write_jpg_to_func(appendBytes, &jpeg, 16, 8, 3, rgb.data(), 90);
    PictureDecoder decoder;
    Picture picture;
    ASSERT_TRUE(decoder.decodeImage(jpeg, picture));
    EXPECT_EQ(picture.width, 16);
    EXPECT_EQ(picture.height, 8);
    EXPECT_EQ(picture.rgba.size(), 16u * 8 * 4);
}

TEST(PictureDecoder, UnreadableBytesLeaveThePictureUnchanged) {
    Bytes truncated = png(3, 2, kPixels);
    truncated.resize(truncated.size() / 2);
    // A valid header that claims 20000 x 20000 pixels: refused before any pixel is decoded.
    Bytes huge = png(1, 1, Bytes(4, 9));
    const std::size_t widthAt = 16; // after the signature, the IHDR length and its name
    for (std::size_t at : {widthAt, widthAt + 4}) {
        // PNG stores a size as four bytes, highest first. The upper two are already zero for a
        // size of 1, and 0x4E20 is 20000.
        huge[at + 2] = 0x4E;
        huge[at + 3] = 0x20;
    }

    PictureDecoder decoder;
    for (const Bytes& bytes : {Bytes{}, bytesOf("not a picture"), truncated, huge}) {
        // A new picture for each input, so the values below are those it starts with: 1 x 1, one
        // transparent pixel, generation 0.
        Picture picture;
        EXPECT_FALSE(decoder.decodeImage(bytes, picture));
        EXPECT_EQ(picture.width, 1);
        EXPECT_EQ(picture.height, 1);
        EXPECT_EQ(picture.rgba, Bytes(4, 0));
        EXPECT_EQ(picture.generation, 0u);
    }
}

} // namespace
} // namespace sabora
