#pragma once
// Who may call an endpoint: each endpoint's row names its rule, and the server checks it before
// the handler runs, with one look at the store. A refusal is thrown: 401 not signed in, 403 not
// allowed, 404 unknown teacher, 400 a field the rule needs is missing.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <optional>
#include <string_view>

namespace sabora::server {

enum class Access {
    Public,       // anyone, signed in or not (a password-reset grant is the handler's to check)
    SignedIn,     // any signed-in account
    Student,      // the session is a student and "ID" is that student
    Staff,        // the session is staff and "AdminID" is that account
    StaffOnly,    // the session is staff (a GET, with no "AdminID" to send)
    SameAccount,  // any signed-in account, and "AdminID" is that account (students call the
                  // announcement removal too)
    LinkedContent // a student linked to the teacher named in the rule's field, or that
                  // teacher's staff
};

struct AccessRule {
    Access access = Access::Public;
    std::string_view teacherField = {}; // LinkedContent: the form field naming the teacher
};

constexpr AccessRule linkedContent(std::string_view teacherField) {
    return {Access::LinkedContent, teacherField};
}

// Checks the rule for the call, in the order its refusals have always come: the teacher's
// field, the session, the account's kind, its id field, the teacher, the link. Fills in
// call.account (and call.teacherId for a teacher's content).
void checkAccess(const AccessRule& rule, Call& call);

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName);

} // namespace sabora::server
