#pragma once
// The shaper that remembers what it shaped. Shaped text is in display order for one line; a
// host that wraps it (the browser, or the window's label wrapping) needs the logical text
// back, so each display form the app asked for keeps the logical text it came from.
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "hosts/common/FribidiShaper.h"

namespace sabora {

class RememberingShaper final : public ArabicShaper {
public:
    // At most this many display forms are remembered; the oldest are forgotten first. A screen
    // shapes a few dozen labels, so the texts of the screens just shown are always there.
    static constexpr std::size_t kRemembered = 1024;

    std::string shape(std::string_view text, bool showDiacritics, bool hinduDigits) const override;

    // The logical text (with the same switches applied) whose display form is exactly
    // `display`; nothing when this shaper never produced it, or when the display form holds no
    // letter that was reordered (the text reads the same both ways).
    std::optional<std::string> logical(std::string_view display) const;

private:
    FribidiShaper m_shaper;
    // Remembering is not a change the app can see: shape() stays a const query.
    mutable std::unordered_map<std::string, std::string> m_logical;
    mutable std::deque<std::string> m_order;
};

} // namespace sabora
