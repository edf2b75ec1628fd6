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

bool inPresentationForms(std::string_view utf8) {
    return arabicContent(utf8).presentation;
}

std::string displayForm(const std::string& typed, const ArabicShaper& shaper) {
    const auto content = arabicContent(typed);
    if (!content.logical || content.presentation)
        return typed;
    return shaper.shape(typed, /*showDiacritics=*/true, /*hinduDigits=*/false);
}

std::vector<std::string> wrapLines(std::string_view logical, float width, const LineWidth& measure,
                                   std::size_t maxLines) {
    std::vector<std::string> out;
    while (out.size() < maxLines) {
        const auto end = logical.find('\n');
        const std::string_view paragraph = logical.substr(0, end);
        std::string line;
        std::size_t at = 0;
        while (at <= paragraph.size()) {
            const auto blank = paragraph.find(' ', at);
            const std::string_view word = paragraph.substr(at, blank - at);
            std::string longer = line.empty() ? std::string(word) : line + ' ' + std::string(word);
            if (!line.empty() && measure(longer) > width) {
                out.push_back(std::move(line));
                if (out.size() == maxLines)
                    return out;
                line = std::string(word);
            } else {
                line = std::move(longer);
            }
            if (blank == std::string_view::npos)
                break;
            at = blank + 1;
        }
        out.push_back(std::move(line));
        if (end == std::string_view::npos)
            break;
        logical.remove_prefix(end + 1);
    }
    return out;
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
