#include "server/accounts/Access.h"

#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"
#include "server/common/Refusal.h"
#include "wire/Text.h"

namespace sabora::server {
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

namespace {

// The session's account, the teacher and whether the account may read that teacher's content,
// in one statement: one trip to the store instead of three.
std::int64_t contentReaderAtOnce(Call& call, std::string_view teacherWireName) {
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec("SELECT a.id, a.kind, a.teacher_id, t.id, "
                      "CASE WHEN t.id IS NULL THEN 0 "
                      "WHEN a.kind = 'a' THEN CASE WHEN a.teacher_id = t.id THEN 1 ELSE 0 END "
                      "WHEN EXISTS (SELECT 1 FROM links l WHERE l.student_id = a.id "
                      "AND l.teacher_id = t.id) THEN 1 ELSE 0 END "
                      "FROM sessions s JOIN accounts a ON a.id = s.account_id "
                      "LEFT JOIN teachers t ON t.name = $3 "
                      "WHERE s.token_hash = $1 AND s.expires_at > $2",
                      {hexDigest(call.sessionToken), call.services.clock.now(),
                       std::string(teacherWireName)});
    });
    auto& account = call.account.emplace();
    if (r.empty())
        throw notSignedIn();
    account.emplace(Account{r.integer(0, 0), r.text(0, 1), r.rows[0][2] ? r.integer(0, 2) : 0});
    if (!r.rows[0][3])
        throw notFound("No such teacher.");
    if (r.integer(0, 4) != 1)
        throw forbidden("Not a student or staff member of this teacher.");
    return r.integer(0, 3);
}

} // namespace

std::int64_t requireContentReader(Call& call, std::string_view teacherWireName) {
    if (!call.account)
        return contentReaderAtOnce(call, teacherWireName);
    const Account& a = requireSignedIn(call);
    return call.services.db.read([&](Connection& c) {
        const auto teacher = teacherIdByName(c, teacherWireName);
        if (!teacher)
            throw notFound("No such teacher.");
        const bool allowed = a.isStaff() ? a.teacherId == *teacher : isLinked(c, a.id, *teacher);
        if (!allowed)
            throw forbidden("Not a student or staff member of this teacher.");
        return *teacher;
    });
}

} // namespace sabora::server
