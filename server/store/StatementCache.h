#pragma once
// Prepared statements kept per connection, found by their SQL text without copying it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sabora::server {

struct SqlHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Nearly every text is a literal, met again at the same address: the last statement found for
// an address is looked at first, its text compared, not hashed (the access check's text alone
// is some hundreds of bytes, hashed on every request). The comparison keeps a text built at
// run time, which may come at an address another text had, from taking the other's statement.
template <typename Statement> class StatementCache {
public:
    Statement* find(std::string_view sql) {
        Recent& recent = m_recent[slotOf(sql)];
        if (recent.at == sql.data() && recent.text && *recent.text == sql)
            return recent.statement;
        auto it = m_bySql.find(sql);
        if (it == m_bySql.end())
            return nullptr;
        recent = {sql.data(), &it->first, &it->second};
        return &it->second;
    }

    Statement& add(std::string_view sql, Statement statement) {
        auto& [text, kept] = *m_bySql.emplace(std::string(sql), std::move(statement)).first;
        m_recent[slotOf(sql)] = {sql.data(), &text, &kept};
        return kept;
    }

    std::size_t size() const { return m_bySql.size(); }

private:
    struct Recent {
        const char* at = nullptr;
        const std::string* text = nullptr; // the map's own key: its nodes never move
        Statement* statement = nullptr;
    };

    static std::size_t slotOf(std::string_view sql) {
        return (reinterpret_cast<std::uintptr_t>(sql.data()) >> 4) % kSlots;
    }

    static constexpr std::size_t kSlots = 64;
    std::unordered_map<std::string, Statement, SqlHash, std::equal_to<>> m_bySql;
    std::array<Recent, kSlots> m_recent{};
};

} // namespace sabora::server
