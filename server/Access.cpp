/*
 * Decides who may use an endpoint, by throwing a refusal or returning the account or teacher id
 * the caller goes on with. The role checks build on requireSignedIn and then compare the id in the
 * form with the session's account. Content reading instead starts from a teacher's name and looks
 * for a tie to that teacher.
 */
#include "server/Access.h"

#include "server/Refusal.h"
#include "server/Sessions.h"
#include "wire/Text.h"

namespace sabora::server {
// Text that does not parse as a 32-bit number is refused just like another account's id.
void requireSameAccount(const Call& call, const Account& a, std::string_view field) {
    const auto id = parseInt32(call.form.require(field));
    if (!id || *id != a.id)
        throw forbidden("Field " + std::string(field) + " is not the signed-in account.");
}

const Account& requireSignedIn(Call& call) {
    const auto& a = signedInAccount(call);
    if (!a)
        throw notSignedIn();
    return *a;
}

const Account& requireStudent(Call& call) {
    const Account& a = requireSignedIn(call);
    if (a.isStaff())
        throw forbidden("Students only.");
    requireSameAccount(call, a, "ID");
    return a;
}

const Account& requireStaff(Call& call) {
    const Account& a = requireSignedIn(call);
    if (!a.isStaff())
        throw forbidden("Staff only.");
    requireSameAccount(call, a, "AdminID");
    return a;
}

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName) {
    const Rows r = c.exec("SELECT id FROM teachers WHERE name = $1", {std::string(wireName)});
    if (r.empty())
        return std::nullopt;
    return r.integer(0, 0);
}

bool isLinked(Connection& c, std::int64_t studentId, std::int64_t teacherId) {
    return !c.exec("SELECT 1 FROM links WHERE student_id = $1 AND teacher_id = $2",
                   {studentId, teacherId})
                .empty();
}

std::int64_t requireContentReader(Call& call, std::string_view teacherWireName) {
    const Account& a = requireSignedIn(call);
    return call.services.db.read([&](Connection& c) {
        const auto teacher = teacherIdByName(c, teacherWireName);
        if (!teacher)
            throw notFound("No such teacher.");
        // Staff with teacherId 3 asking for teacher 4 are refused; a student needs a links row for
        // that teacher.
        const bool allowed = a.isStaff() ? a.teacherId == *teacher : isLinked(c, a.id, *teacher);
        if (!allowed)
            throw forbidden("Not a student or staff member of this teacher.");
        return *teacher;
    });
}

} // namespace sabora::server
