#include "hosts/web/Origin.h"

namespace sabora::web {

bool onOrigin(std::string_view origin, std::string_view address) {
    if (origin.empty() || !address.starts_with(origin))
        return false;
    const std::string_view rest = address.substr(origin.size());
    return rest.empty() || rest.front() == '/' || rest.front() == '?';
}

} // namespace sabora::web
