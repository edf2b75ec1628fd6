#include "hosts/desktop/DisplayText.h"

#include "app/platform/Services.h"
#include "wire/Text.h"
#include "wire/Utf8.h"

namespace sabora::desktop {
namespace {

struct ArabicContent {
    bool logical = false;      // letters of the Arabic block
    bool presentation = false; // letters already in presentation forms
};

ArabicContent arabicContent(std::string_view utf8) {
    ArabicContent content;
    forEachCodePoint(utf8, [&](char32_t cp) {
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
