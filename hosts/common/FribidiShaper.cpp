/*
 * Turns text in logical order into joined letters in visual order, for drawing that does neither
 * itself. shape() splits the text at line breaks and passes each line through prepare and then
 * shapeLine, so that reordering never moves text across a break. prepared() stops after the first
 * of these steps. Text is handled as code points in between and written back as UTF-8.
 */
#include "hosts/common/FribidiShaper.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <vector>

#include <fribidi.h>

#include "wire/Utf8.h"

namespace sabora {
namespace {

using CodePoints = std::vector<FriBidiChar>;

CodePoints decode(std::string_view text) {
    CodePoints out;
    // A code point takes at least one byte, so the byte count is enough room.
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c) { out.push_back(c); });
    return out;
}

struct Range {
    FriBidiChar first;
    FriBidiChar last;
};

// Arabic combining marks: the harakat with the superscript alef, the Quranic annotation signs
// and the marks of the extended block.
constexpr Range kDiacritics[] = {
    {0x0610, 0x061A}, {0x064B, 0x065F}, {0x0670, 0x0670}, {0x06D6, 0x06DC}, {0x06DF, 0x06E4},
    {0x06E7, 0x06E8}, {0x06EA, 0x06ED}, {0x08D3, 0x08E1}, {0x08E3, 0x08FF},
};

bool isDiacritic(FriBidiChar c) {
    return std::any_of(std::begin(kDiacritics), std::end(kDiacritics),
                       [c](const Range& r) { return c >= r.first && c <= r.last; });
}

// Must run before shapeLine: replacing digits changes their bidirectional type, and dropping marks
// changes the positions that the per-character arrays refer to.
CodePoints prepare(CodePoints line, bool showDiacritics, bool hinduDigits) {
    if (!showDiacritics)
        std::erase_if(line, isDiacritic);
    if (hinduDigits) {
        for (auto& c : line) {
            // '7' becomes U+0667; digits that are not ASCII stay as they are.
            if (c >= '0' && c <= '9')
                c = 0x0660 + (c - '0');
        }
    }
    return line;
}

// Joined presentation forms in visual order. Left as it is when FriBidi refuses the line.
CodePoints shapeLine(CodePoints line) {
    const auto length = static_cast<FriBidiStrIndex>(line.size());
    std::vector<FriBidiCharType> types(line.size());
    fribidi_get_bidi_types(line.data(), length, types.data());
    // A line without a right-to-left letter, an empty one included, returns here in its original
    // order.
    if (std::none_of(types.begin(), types.end(),
                     [](FriBidiCharType t) { return FRIBIDI_IS_RTL_LETTER(t); }))
        return line;

    std::vector<FriBidiBracketType> brackets(line.size());
    fribidi_get_bracket_types(line.data(), length, types.data(), brackets.data());
    std::vector<FriBidiLevel> levels(line.size());
    // The base direction is right to left even when the line starts with Latin text, so its first
    // word ends up on the right.
    FriBidiParType direction = FRIBIDI_PAR_RTL;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), length, &direction,
                                            levels.data()) == 0)
        return line;

    std::vector<FriBidiJoiningType> joining(line.size());
    fribidi_get_joining_types(line.data(), length, joining.data());
    // fribidi_join_arabic works in place: it reads joining types from this array and leaves the
    // joined forms that fribidi_shape uses.
    std::vector<FriBidiArabicProp> arabic(joining.begin(), joining.end());
    fribidi_join_arabic(types.data(), length, levels.data(), arabic.data());
    const FriBidiFlags flags = FRIBIDI_FLAGS_DEFAULT | FRIBIDI_FLAGS_ARABIC;
    fribidi_shape(flags, levels.data(), length, arabic.data(), line.data());
    if (fribidi_reorder_line(flags, types.data(), length, 0, direction, levels.data(), line.data(),
                             nullptr) == 0)
        return line;

    // A ligature (lam-alef) leaves a filler where its second letter was.
    std::erase(line, FriBidiChar{FRIBIDI_CHAR_FILL});
    return line;
}

} // namespace

std::string FribidiShaper::shape(std::string_view text, bool showDiacritics,
                                 bool hinduDigits) const {
    const CodePoints all = decode(text);
    std::string out;
    // Arabic letters of two bytes can become presentation forms of three, so the output may
    // outgrow the input.
    out.reserve(text.size() * 2);
    auto begin = all.begin();
    while (true) {
        const auto end = std::find(begin, all.end(), FriBidiChar{'\n'});
        // A carriage return belongs to the line break, not to the text to reorder.
        const bool carriageReturn = end != begin && *(end - 1) == '\r';
        CodePoints line =
            prepare(CodePoints(begin, carriageReturn ? end - 1 : end), showDiacritics, hinduDigits);
        // FriBidi counts in int, so a longer line is prepared but not shaped.
        if (line.size() < static_cast<std::size_t>(INT_MAX))
            line = shapeLine(std::move(line));
        for (FriBidiChar c : line)
            appendUtf8(out, c);
        if (carriageReturn)
            out += '\r';
        // Tested after the line is written, so "a\n" yields "a", the break and an empty last line,
        // and the final break survives.
        if (end == all.end())
            break;
        out += '\n';
        begin = end + 1;
    }
    return out;
}

// Letters stay unjoined and in logical order. Line breaks pass through prepare unchanged, so the
// text needs no splitting.
std::string FribidiShaper::prepared(std::string_view text, bool showDiacritics, bool hinduDigits) {
    std::string out;
    out.reserve(text.size() * 2);
    for (FriBidiChar c : prepare(decode(text), showDiacritics, hinduDigits))
        appendUtf8(out, c);
    return out;
}

} // namespace sabora
