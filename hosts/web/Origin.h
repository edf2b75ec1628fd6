#pragma once
// Which addresses belong to the page's origin, the only one the browser app talks to.
#include <string_view>

namespace sabora::web {

// True for the origin itself ("http://host:port") or an address below it ("/..." or "?...").
// Anything else is another origin, however similar it looks: another port, a user part
// ("http://host:port@elsewhere"), another scheme or letter case.
bool onOrigin(std::string_view origin, std::string_view address);

} // namespace sabora::web
