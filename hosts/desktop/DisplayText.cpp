#include "hosts/desktop/DisplayText.h"

#include <cstdint>

#include "app/platform/Services.h"
#include "wire/Text.h"

namespace sabora::desktop {
namespace {

struct ArabicContent {
    bool logical = false;      // letters of the Arabic block
    bool presentation = false; // letters already in presentation forms
};

// Visits the code points of a UTF-8 text; malformed bytes are skipped.
template <class F> void forEachCodePoint(std::string_view s, F&& visit) {
    for (std::size_t i = 0; i < s.size();) {
        const auto lead = static_cast<unsigned char>(s[i]);
        const int length = lead < 0x80           ? 1
                           : (lead >> 5) == 0x6  ? 2
                           : (lead >> 4) == 0xE  ? 3
                           : (lead >> 3) == 0x1E ? 4
                                                 : 1;
        if (length == 1 || i + length > s.size()) {
            visit(static_cast<std::uint32_t>(lead < 0x80 ? lead : 0xFFFD));
            ++i;
            continue;
        }
        std::uint32_t cp = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        visit(cp);
        i += length;
    }
}

ArabicContent arabicContent(std::string_view utf8) {
    ArabicContent content;
    forEachCodePoint(utf8, [&](std::uint32_t cp) {
        if (cp >= 0x0600 && cp <= 0x06FF)
            content.logical = true;
        else if (cp >= 0xFB50 && cp <= 0xFEFF)
            content.presentation = true;
    });
    return content;
}

} // namespace

bool readsRightToLeft(std::string_view utf8) {
    const auto content = arabicContent(utf8);
    return content.logical || content.presentation;
}

std::string displayForm(const std::string& typed, const ArabicShaper& shaper) {
    const auto content = arabicContent(typed);
    if (!content.logical || content.presentation)
        return typed;
    return shaper.shape(typed, /*showDiacritics=*/true, /*hinduDigits=*/false);
}

std::string bullets(std::string_view utf8) {
    std::string out;
    const std::size_t count = characterCount(utf8);
    out.reserve(count * 3);
    for (std::size_t i = 0; i < count; ++i)
        out += "\u2022";
    return out;
}

} // namespace sabora::desktop
