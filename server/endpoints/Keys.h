#pragma once
// The fixed lists that client-named keys and columns are looked up in; nothing the client
// names ever reaches SQL as text. The assessment keys are the wire library's.
#include <optional>
#include <string_view>

#include "wire/AssessmentKey.h"

namespace sabora::server {

// The six record columns staff may edit, by the name the app sends; the result is the SQL
// statement that writes that column, from a fixed table.
std::optional<std::string_view> recordColumnUpdate(std::string_view column);

} // namespace sabora::server
