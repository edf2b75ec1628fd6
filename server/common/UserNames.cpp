/*
 * Trims and folds user names into comparison keys, and refuses names that could pass for others
 * through unseen characters or mixed alphabets. userNameKey trims and then folds each code point,
 * so names differing in case or outer blanks share a key. userNameProblem is separate: it walks
 * the name as given and returns the first problem's text, or nothing. Both use one C.UTF-8 locale;
 * where it cannot be made, only ASCII letters are recognised and folded.
 */
#include "server/common/UserNames.h"

#include "wire/Utf8.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <locale.h>

namespace sabora::server {
namespace {

struct Range {
    char32_t first, last;
};

// Characters that show nothing or steer the text around them: a name holding one looks like
// another name without it.
constexpr std::array<Range, 24> kInvisible{{
    {0x00AD, 0x00AD},   {0x034F, 0x034F}, {0x061C, 0x061C},   {0x115F, 0x1160},
    {0x17B4, 0x17B5},   {0x180B, 0x180F}, {0x2000, 0x200F},   {0x2028, 0x202F},
    {0x205F, 0x206F},   {0x2800, 0x2800}, {0x3000, 0x3000},   {0x3164, 0x3164},
    {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF}, {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
    {0x0600, 0x0605},   {0x06DD, 0x06DD}, {0x070F, 0x070F},   {0x1D173, 0x1D17A},
    {0xE0000, 0xE0FFF}, {0x00A0, 0x00A0}, {0x1BCA0, 0x1BCA3}, {0x110BD, 0x110BD},
}};

enum class Script { None, Latin, Greek, Cyrillic, Armenian, Hebrew, Arabic, Other };

struct ScriptRange {
    char32_t first, last;
    Script script;
};

// Ranges may cover characters that are no letters, such as U+FF3B between the fullwidth cases;
// userNameProblem asks isLetter before it looks here.
constexpr std::array<ScriptRange, 22> kScripts{{
    {0x0041, 0x005A, Script::Latin},    {0x0061, 0x007A, Script::Latin},
    {0x00AA, 0x00AA, Script::Latin},    {0x00BA, 0x00BA, Script::Latin},
    {0x00C0, 0x024F, Script::Latin},    {0x1E00, 0x1EFF, Script::Latin},
    {0x2C60, 0x2C7F, Script::Latin},    {0xA720, 0xA7FF, Script::Latin},
    {0xFF21, 0xFF5A, Script::Latin},    {0x0370, 0x03FF, Script::Greek},
    {0x1F00, 0x1FFF, Script::Greek},    {0x0400, 0x052F, Script::Cyrillic},
    {0x1C80, 0x1C8F, Script::Cyrillic}, {0x2DE0, 0x2DFF, Script::Cyrillic},
    {0xA640, 0xA69F, Script::Cyrillic}, {0x0530, 0x058F, Script::Armenian},
    {0x0590, 0x05FF, Script::Hebrew},   {0xFB1D, 0xFB4F, Script::Hebrew},
    {0x0600, 0x06FF, Script::Arabic},   {0x0750, 0x077F, Script::Arabic},
    {0x08A0, 0x08FF, Script::Arabic},   {0xFB50, 0xFEFF, Script::Arabic},
}};

template <std::size_t N> bool inRanges(const std::array<Range, N>& ranges, char32_t c) {
    return std::any_of(ranges.begin(), ranges.end(),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// The C.UTF-8 character tables, for this code only: the process's own locale stays as it is.
locale_t unicodeLocale() {
    // Made on the first call and kept for the life of the process. A failure is kept too, as a
    // null locale, so callers must test for it.
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    return locale;
}

bool isLetter(char32_t c) {
    const locale_t l = unicodeLocale();
    // Setting bit 0x20 maps 'A' (0x41) to 'a' (0x61), so one range test serves both cases.
    return l ? iswalpha_l(static_cast<wint_t>(c), l) != 0 : (c | 0x20) >= 'a' && (c | 0x20) <= 'z';
}

// Letters of no script listed count by their 128-character block, so two unlisted alphabets
// still differ.
std::pair<Script, char32_t> scriptOf(char32_t c) {
    for (const ScriptRange& r : kScripts)
        if (c >= r.first && c <= r.last)
            return {r.script, 0};
    // U+10D0 gives block 0x21 and U+0E01 gives 0x1C, so they differ. Listed scripts carry 0
    // instead, so 'a' and U+1E00 both count as the same Latin.
    return {Script::Other, c >> 7};
}

char32_t fold(char32_t c) {
    if (c < 0x80)
        return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
    const locale_t l = unicodeLocale();
    if (!l)
        return c;
    // Upper, then lower: the two Greek sigmas, say, meet in one letter.
    const auto up = towupper_l(static_cast<wint_t>(c), l);
    // Final sigma U+03C2 rises to U+03A3 and comes down as U+03C3, the ordinary sigma; lowering
    // alone would leave the two apart.
    return static_cast<char32_t>(towlower_l(up, l));
}

// Compares single bytes without a locale. The bytes of a multi-byte UTF-8 character are 0x80 or
// above and never match, so trimming cannot cut one in half.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

// The result is a view into the caller's text, and is empty when the name is all blanks.
std::string_view trimUserName(std::string_view name) {
    while (!name.empty() && isBlank(name.front()))
        name.remove_prefix(1);
    while (!name.empty() && isBlank(name.back()))
        name.remove_suffix(1);
    return name;
}

std::string userNameKey(std::string_view name) {
    std::string out;
    forEachCodePoint(trimUserName(name), [&](char32_t c) { appendUtf8(out, fold(c)); });
    return out;
}

// Nothing is trimmed first, so a leading tab is refused here though trimUserName would drop it. An
// empty name has no problem by these rules.
std::optional<std::string> userNameProblem(std::string_view name) {
    std::optional<std::pair<Script, char32_t>> script;
    for (char32_t c : decodeUtf8(name)) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c == kReplacementCharacter ||
            inRanges(kInvisible, c))
            return "User name may hold no control, invisible or blank characters but spaces.";
        // Digits, spaces and punctuation belong to no alphabet, so "Anna 7" stays Latin.
        if (!isLetter(c))
            continue;
        const auto s = scriptOf(c);
        // Each letter must match the first one's script: Cyrillic U+0430 followed by Latin "nna"
        // is refused at the first n.
        if (script && *script != s)
            return "User name must be written in one alphabet.";
        script = s;
    }
    return std::nullopt;
}

} // namespace sabora::server
