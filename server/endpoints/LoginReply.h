#pragma once
// The reply of a successful login, which the session check gives too: id, account kind, name,
// phone number and centre, separated by "%".
#include "wire/Separators.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace sabora::server {

inline std::string loginReply(std::int64_t id, std::string_view kind, std::string_view name,
                              std::string_view phone, std::string_view centre) {
    return std::to_string(id) + "%" + clean(kind, "%") + "%" + clean(name, "%") + "%" +
           clean(phone, "%") + "%" + clean(centre, "%");
}

} // namespace sabora::server
