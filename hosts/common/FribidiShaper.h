#pragma once
// Arabic shaping with FriBidi: joined presentation forms in visual order, one line at a time,
// for a renderer that lays text out left to right and does not shape it.
#include <string>
#include <string_view>

#include "app/platform/Services.h"

namespace sabora {

class FribidiShaper final : public ArabicShaper {
public:
    // UTF-8 in and out; bytes that are not UTF-8 come back as U+FFFD. A line without
    // right-to-left letters keeps its order, so Latin text stays readable.
    std::string shape(std::string_view text, bool showDiacritics, bool hinduDigits) const override;

    // The same text with the same switches applied, still in logical order and unjoined: what a
    // renderer that shapes and wraps by itself is given in place of the display form.
    static std::string prepared(std::string_view text, bool showDiacritics, bool hinduDigits);
};

} // namespace sabora
