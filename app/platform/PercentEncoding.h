#pragma once
// Percent-encoding of texts for addresses (RFC 3986) and of form bodies.
#include <string>
#include <string_view>
#include <vector>

#include "app/platform/Http.h"

namespace sabora {

// Every byte but the unreserved characters becomes %XX; a blank becomes %20.
std::string percentEncode(std::string_view text);

// application/x-www-form-urlencoded: name=value pairs joined by "&", in the order given; a
// blank becomes "+", every byte outside the unreserved set becomes %XX.
std::string encodeForm(const std::vector<FormField>& fields);

} // namespace sabora
