#pragma once
// How texts read in the window: which direction a text runs, and the display form of what a
// user typed.
#include <string>
#include <string_view>

namespace sabora {
class ArabicShaper;
}

namespace sabora::desktop {

// Holds a letter of the Arabic block (U+0600..U+06FF) or of its presentation forms
// (U+FB50..U+FEFF): such a text starts at the right.
bool readsRightToLeft(std::string_view utf8);

// Text as typed (logical order, Arabic letters unjoined) shaped for display, diacritics shown
// and digits left as typed. A text already in presentation forms, or without Arabic, comes back
// unchanged: shaping it again would reverse it.
std::string displayForm(const std::string& typed, const ArabicShaper& shaper);

// One bullet a character: what a hidden field shows.
std::string bullets(std::string_view utf8);

} // namespace sabora::desktop
