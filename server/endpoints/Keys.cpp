/*
 * Maps a client-sent column name to a complete UPDATE statement by comparing it with a constant
 * table.
 */
#include "server/endpoints/Keys.h"

#include <array>

namespace sabora::server {
namespace {

struct RecordColumn {
    std::string_view name;
    std::string_view update;
};

// Each statement takes the new value as $1 and the account id as $2, so callers bind alike for any
// column; a new row must keep that order.
constexpr std::array<RecordColumn, 6> kRecordColumns{{
    {"Name", "UPDATE accounts SET name = $1 WHERE id = $2"},
    {"Student_Mobile_Number", "UPDATE accounts SET student_mobile = $1 WHERE id = $2"},
    {"Parent_Mobile_Number", "UPDATE accounts SET parent_mobile = $1 WHERE id = $2"},
    {"Home_Phone_Number", "UPDATE accounts SET home_phone = $1 WHERE id = $2"},
    {"School", "UPDATE accounts SET school = $1 WHERE id = $2"},
    {"Location", "UPDATE accounts SET location = $1 WHERE id = $2"},
}};

} // namespace

std::optional<std::string_view> recordColumnUpdate(std::string_view column) {
    for (const auto& c : kRecordColumns)
        if (c.name == column)
            return c.update;
    return std::nullopt;
}

} // namespace sabora::server
