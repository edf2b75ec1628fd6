#include "hosts/common/OpenableAddress.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace sabora {
namespace {

constexpr std::array<std::string_view, 6> kSchemes = {"http", "https",  "tel",
                                                      "sms",  "mailto", "geo"};

// The scheme as an address spells it: a letter, then letters, digits, "+", "-" or ".", up to
// the first ":". Empty when the address has none.
std::string schemeOf(std::string_view address) {
    const auto colon = address.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return {};
    std::string scheme;
    for (std::size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(address[i]);
        const bool allowed =
            std::isalpha(c) || (i > 0 && (std::isdigit(c) || c == '+' || c == '-' || c == '.'));
        if (!allowed)
            return {};
        scheme += static_cast<char>(std::tolower(c));
    }
    return scheme;
}

} // namespace

bool openableAddress(std::string_view address) {
    const std::string scheme = schemeOf(address);
    return std::find(kSchemes.begin(), kSchemes.end(), scheme) != kSchemes.end();
}

std::string refusedAddressLine(std::string_view address) {
    return "not opened (only http, https, tel, sms, mailto and geo addresses open): " +
           std::string(address);
}

} // namespace sabora
