#pragma once
// What a host draws of a label's or an option's text: the full-width look-alikes that the server
// writes for separators typed into a stored text (wire/Separators.h) shown as the characters
// the user typed. The fonts the hosts draw with have no glyph for some of them ("50％" came out
// as a box), and what is shown should be what was typed. Only the drawing changes: the widget
// keeps the look-alikes, so the driver and the app read the text as the server sent it.
#include <string>
#include <string_view>

namespace sabora {

std::string asTyped(std::string_view text);

} // namespace sabora
