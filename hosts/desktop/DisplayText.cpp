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

namespace {

bool startsCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
}

// The longest start of `word`, cut between characters, that fits `width`; at least one
// character, so a cut always moves on.
std::size_t fittingStart(std::string_view word, float width, const LineWidth& measure) {
    std::vector<std::size_t> cuts; // the end of each character
    for (std::size_t i = 1; i <= word.size(); ++i)
        if (i == word.size() || startsCharacter(word[i]))
            cuts.push_back(i);
    std::size_t low = 0, high = cuts.size(); // cuts[low - 1] fits; cuts[high] does not
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (measure(word.substr(0, cuts[mid - 1])) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return cuts[std::max<std::size_t>(low, 1) - 1];
}

} // namespace

std::vector<std::string> wrapLines(std::string_view logical, float width, const LineWidth& measure,
                                   std::size_t maxLines, bool cutLongWords) {
    std::vector<std::string> out;
    // A new line starts with `word`: the lines a word too wide is cut into go out first, and
    // what is left of it starts the line. False when no more lines may come.
    auto startWith = [&](std::string_view word, std::string& line) {
        while (cutLongWords && word.size() > 1 && measure(word) > width) {
            const std::size_t cut = fittingStart(word, width, measure);
            if (cut == word.size())
                break;
            out.emplace_back(word.substr(0, cut));
            if (out.size() == maxLines)
                return false;
            word.remove_prefix(cut);
        }
        line = std::string(word);
        return true;
    };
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
                if (out.size() == maxLines || !startWith(word, line))
                    return out;
            } else if (line.empty()) {
                if (!startWith(word, line))
                    return out;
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
