#include "wire/Separators.h"

#include <algorithm>

namespace sabora {
namespace {

// Where the first separator is (the text's size when there is none): a search for each
// separator, which the library runs many bytes at a time, where a look at each byte for every
// separator cost a feed of twenty announcements a microsecond.
std::size_t firstSeparator(std::string_view text, std::string_view separators) {
    std::size_t first = text.size();
    for (const char separator : separators)
        if (const auto at = text.substr(0, first).find(separator); at != std::string_view::npos)
            first = at;
    return first;
}

} // namespace

void appendClean(std::string& out, std::string_view text, std::string_view separators) {
    // Most texts hold no separator: copied whole.
    for (auto cut = firstSeparator(text, separators); cut != text.size();
         cut = firstSeparator(text, separators)) {
        out.append(text.substr(0, cut));
        const char c = text[cut];
        auto it = std::find_if(kLookAlikes.begin(), kLookAlikes.end(),
                               [c](const LookAlike& l) { return l.ascii == c; });
        out += it != kLookAlikes.end() ? it->wide : std::string_view("?");
        text.remove_prefix(cut + 1);
    }
    out.append(text);
}

std::string clean(std::string_view text, std::string_view separators) {
    std::string out;
    out.reserve(text.size());
    appendClean(out, text, separators);
    return out;
}

} // namespace sabora
