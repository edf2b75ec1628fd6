#pragma once
// How texts read in the window: which direction a text runs, and the display form of what a
// user typed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora {
class ArabicShaper;
}

namespace sabora::desktop {

// Holds a letter of the Arabic block (U+0600..U+06FF) or of its presentation forms
// (U+FB50..U+FEFF): such a text starts at the right.
bool readsRightToLeft(std::string_view utf8);
// Holds a letter of the presentation forms: shaped text, in display order for one line.
bool inPresentationForms(std::string_view utf8);

// Text as typed (logical order, Arabic letters unjoined) shaped for display, diacritics shown
// and digits left as typed. A text already in presentation forms, or without Arabic, comes back
// unchanged: shaping it again would reverse it.
std::string displayForm(const std::string& typed, const ArabicShaper& shaper);

// The width, in pixels, that a line of logical text takes once shown.
using LineWidth = std::function<float(std::string_view logical)>;

// Breaks a logical text into lines at most `width` wide, at blanks: the words keep their reading
// order, so the first line holds the first words, whichever way the text runs. A word wider
// than `width` gets a line of its own, or with `cutLongWords` is cut between its characters into
// lines that fit; line breaks in the text stay. At most `maxLines` lines come back: what lies
// past them would not be shown.
std::vector<std::string> wrapLines(std::string_view logical, float width, const LineWidth& measure,
                                   std::size_t maxLines = SIZE_MAX, bool cutLongWords = false);

// One bullet a character: what a hidden field shows.
std::string bullets(std::string_view utf8);

} // namespace sabora::desktop
