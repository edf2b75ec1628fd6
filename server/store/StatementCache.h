#pragma once
// Prepared statements kept per connection, found by their SQL text without copying it.
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sabora::server {

struct SqlHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

template <typename Statement>
using StatementCache = std::unordered_map<std::string, Statement, SqlHash, std::equal_to<>>;

} // namespace sabora::server
