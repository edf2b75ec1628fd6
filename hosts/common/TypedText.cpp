/*
 * Replaces look-alike characters in one pass, jumping from one lead byte to the next and copying
 * the text between unchanged.
 */
#include "hosts/common/TypedText.h"

#include <algorithm>

#include "wire/Separators.h"

namespace sabora {
namespace {

// Every look-alike is three bytes of UTF-8 that start with this one.
constexpr char kLead = '\xEF';

} // namespace

std::string asTyped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (auto lead = text.find(kLead); lead != std::string_view::npos; lead = text.find(kLead)) {
        const std::string_view rest = text.substr(lead);
        const auto* match =
            std::find_if(kLookAlikes.begin(), kLookAlikes.end(),
                         [rest](const LookAlike& l) { return rest.starts_with(l.wide); });
        out.append(text.substr(0, lead));
        // Another character may share the lead byte. Only that byte is copied here, which
        // guarantees progress; its remaining bytes follow with the next plain stretch.
        if (match == kLookAlikes.end()) {
            out += kLead;
            text.remove_prefix(lead + 1);
        } else {
            out += match->ascii;
            text.remove_prefix(lead + match->wide.size());
        }
    }
    out.append(text);
    return out;
}

} // namespace sabora
