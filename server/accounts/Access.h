#pragma once
// Who may do what: every endpoint starts with one of these checks, and each throws the
// matching refusal (401 not signed in, 403 not allowed, 404 unknown teacher).
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <optional>
#include <string_view>

namespace sabora::server {

// Any signed-in account.
const Account& requireSignedIn(Call& call);

// The form's id field names the signed-in account itself; anything else is another's request.
void requireSameAccount(const Call& call, const Account& a, std::string_view field);

// A student exchange: the session is a student and the form's "ID" is that student.
const Account& requireStudent(Call& call);

// A staff exchange: the session is staff and the form's "AdminID" is that account.
const Account& requireStaff(Call& call);

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName);

// A teacher's content: a student linked to the teacher, or the teacher's own staff. Returns
// the teacher's id.
std::int64_t requireContentReader(Call& call, std::string_view teacherWireName);

bool isLinked(Connection& c, std::int64_t studentId, std::int64_t teacherId);

} // namespace sabora::server
