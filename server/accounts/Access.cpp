#include "server/accounts/Access.h"

#include "server/accounts/Sessions.h"
#include "server/common/Digest.h"
#include "server/common/Refusal.h"
#include "server/store/Store.h"
#include "wire/Endpoints.h"
#include "wire/Text.h"

namespace sabora::server {
namespace {

// The session's account, the teacher named (none when $3 names none) and whether the account
// may read that teacher's content: every rule's look at the store, in one statement.
constexpr std::string_view kAccessQuery =
    "SELECT a.id, a.kind, a.teacher_id, t.id, "
    "CASE WHEN t.id IS NULL THEN 0 "
    "WHEN a.kind = 'a' THEN CASE WHEN a.teacher_id = t.id THEN 1 ELSE 0 END "
    "WHEN EXISTS (SELECT 1 FROM links l WHERE l.student_id = a.id "
    "AND l.teacher_id = t.id) THEN 1 ELSE 0 END "
    "FROM sessions s JOIN accounts a ON a.id = s.account_id "
    "LEFT JOIN teachers t ON t.name = $3 "
    "WHERE s.token_hash = $1 AND s.expires_at > $2";

// The form's id field names the signed-in account itself; anything else is another's request.
void requireSameAccount(const Call& call, std::string_view field) {
    const auto id = parseInt32(call.form.require(field));
    if (!id || *id != call.account.id)
        throw forbidden("Field " + std::string(field) + " is not the signed-in account.");
}

} // namespace

void checkAccess(const AccessRule& rule, Call& call) {
    if (rule.access == Access::Public)
        return;
    const std::string teacher = rule.access == Access::LinkedContent
                                    ? std::string(call.form.require(rule.teacherField))
                                    : std::string();
    // A token no session could have is not looked up.
    if (!plausibleSessionToken(call.sessionToken))
        throw notSignedIn();
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec(kAccessQuery,
                      {hexDigest(call.sessionToken), call.services.clock.now(), teacher});
    });
    if (r.empty())
        throw notSignedIn();
    call.account = Account{r.integer(0, 0), r.text(0, 1), r.rows[0][2] ? r.integer(0, 2) : 0};
    switch (rule.access) {
    case Access::Public:
    case Access::SignedIn:
        return;
    case Access::Student:
        if (call.account.isStaff())
            throw forbidden("Students only.");
        requireSameAccount(call, wire::field::ID);
        return;
    case Access::Staff:
    case Access::StaffOnly:
        if (!call.account.isStaff())
            throw forbidden("Staff only.");
        if (rule.access == Access::Staff)
            requireSameAccount(call, wire::field::AdminID);
        return;
    case Access::SameAccount:
        requireSameAccount(call, wire::field::AdminID);
        return;
    case Access::LinkedContent:
        if (!r.rows[0][3])
            throw notFound("No such teacher.");
        if (r.integer(0, 4) != 1)
            throw forbidden("Not a student or staff member of this teacher.");
        call.teacherId = r.integer(0, 3);
        return;
    }
}

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName) {
    const Rows r = c.exec("SELECT id FROM teachers WHERE name = $1", {std::string(wireName)});
    if (r.empty())
        return std::nullopt;
    return r.integer(0, 0);
}

} // namespace sabora::server
