#pragma once
// Account ids are one number space for students and staff, and the app holds them as 32-bit
// signed integers: a new id is always free and always fits.
#include "server/store/Db.h"

#include <cstdint>
#include <optional>

namespace sabora::server {

// The wanted id when it is positive and free, else the next free one.
std::int64_t freeAccountId(Connection& c, std::optional<std::int64_t> wanted = std::nullopt);

} // namespace sabora::server
