#pragma once
// An application/x-www-form-urlencoded body, decoded, with its fields in the order sent and
// repeated names kept.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sabora::server {

class Form {
public:
    // Throws Refusal (400) for a malformed body, text that is not UTF-8, or a NUL character.
    static Form parse(std::string_view body);

    const std::vector<std::pair<std::string, std::string>>& fields() const { return m_fields; }
    // The first field of this name.
    std::optional<std::string_view> find(std::string_view name) const;
    // The first field of this name; a missing one is a 400 naming it.
    std::string_view require(std::string_view name) const;
    // A required field of at most maxCharacters characters (400 otherwise).
    std::string text(std::string_view name, std::size_t maxCharacters) const;
    // A required field holding a 32-bit integer (400 otherwise).
    std::int32_t integer(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> m_fields;
};

} // namespace sabora::server
