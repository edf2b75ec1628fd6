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
// may read that teacher's content: every rule's look at the store, in one statement, with the
// columns, joins and order of a read that rides on it between its parts. The link is a join
// (a pair has at most one), not a sub-select: the columns are worked out again for each row
// of a read of many rows.
constexpr std::string_view kAccessColumns =
    "SELECT a.id, a.kind, a.teacher_id, t.id, "
    "CASE WHEN t.id IS NULL THEN 0 "
    "WHEN a.kind = 'a' THEN CASE WHEN a.teacher_id = t.id THEN 1 ELSE 0 END "
    "WHEN l.student_id IS NOT NULL THEN 1 ELSE 0 END";
constexpr std::size_t kAccessColumnCount = 5;
constexpr std::string_view kAccessFrom =
    " FROM sessions s JOIN accounts a ON a.id = s.account_id "
    "LEFT JOIN teachers t ON t.name = $3 "
    "LEFT JOIN links l ON l.student_id = a.id AND l.teacher_id = t.id";
constexpr std::string_view kAccessWhere = " WHERE s.token_hash = $1 AND s.expires_at > $2";

// A rule that names no teacher needs only the session and its account: the teacher's columns
// are those of no teacher named, so the teachers and links are not looked into for it.
constexpr std::string_view kSessionOnly =
    "SELECT a.id, a.kind, a.teacher_id, NULL, 0 FROM sessions s "
    "JOIN accounts a ON a.id = s.account_id WHERE s.token_hash = $1 AND s.expires_at > $2";

std::string accessStatement(const ReadSql& read) {
    std::string out;
    for (const std::string_view part :
         {kAccessColumns, read.columns, kAccessFrom, read.joins, kAccessWhere, read.order})
        out += part;
    return out;
}

// The teacher the rule looks at: a teacher's content needs the field, a read's rule only uses
// it when sent.
std::string teacherNamed(const AccessRule& rule, const Form& form) {
    if (rule.teacherField.empty())
        return {};
    if (rule.access == Access::LinkedContent)
        return std::string(form.require(rule.teacherField));
    return std::string(form.find(rule.teacherField).value_or(std::string_view()));
}

// The form's id field names the signed-in account itself; anything else is another's request.
void requireSameAccount(const Call& call, std::string_view field) {
    const auto id = parseInt32(call.form.require(field));
    if (!id || *id != call.account.id)
        throw forbidden("Field " + std::string(field) + " is not the signed-in account.");
}

} // namespace

AccessRead::AccessRead(std::optional<ReadSql> sqlite, std::optional<ReadSql> postgres,
                       Params fromForm)
    : m_params(fromForm) {
    if (sqlite)
        m_sqlite = accessStatement(*sqlite);
    if (postgres)
        m_postgres = accessStatement(*postgres);
}

namespace {

// The refusals of the rule, in their order, over the access statement's first row.
void admit(const AccessRule& rule, Call& call, const Rows& r) {
    call.account = Account{r.integer(0, 0), r.text(0, 1), r.rows[0][2] ? r.integer(0, 2) : 0};
    const bool mayRead = r.rows[0][3] && r.integer(0, 4) == 1;
    switch (rule.access) {
    case Access::Public:
    case Access::SignedIn:
        break;
    case Access::Student:
        if (call.account.isStaff())
            throw forbidden("Students only.");
        requireSameAccount(call, wire::field::ID);
        break;
    case Access::Staff:
    case Access::StaffOnly:
        if (!call.account.isStaff())
            throw forbidden("Staff only.");
        if (rule.access == Access::Staff)
            requireSameAccount(call, wire::field::AdminID);
        break;
    case Access::SameAccount:
        requireSameAccount(call, wire::field::AdminID);
        break;
    case Access::LinkedContent:
        if (!r.rows[0][3])
            throw notFound("No such teacher.");
        if (!mayRead)
            throw forbidden("Not a student or staff member of this teacher.");
        break;
    }
    if (mayRead && !rule.teacherField.empty())
        call.teacherId = r.integer(0, 3);
}

} // namespace

void checkAccess(const AccessRule& rule, Call& call) {
    if (rule.access == Access::Public)
        return;
    const std::string teacher = teacherNamed(rule, call.form);
    // A token no session could have is not looked up.
    if (!plausibleSessionToken(call.sessionToken))
        throw notSignedIn();
    std::vector<Param> params{hexDigest(call.sessionToken), call.services.clock.now()};
    const std::string* read = rule.read ? rule.read->statement(call.store.dialect()) : nullptr;
    const bool sessionOnly = !read && rule.teacherField.empty();
    if (!sessionOnly)
        params.emplace_back(teacher);
    if (read)
        for (Param& p : rule.read->params(call.form))
            params.push_back(std::move(p));
    static const std::string plain = accessStatement({});
    static const std::string session(kSessionOnly);
    const std::string& statement = read ? *read : sessionOnly ? session : plain;
    Rows r = call.store.read([&](Connection& c) { return c.exec(statement, params); });
    if (r.empty())
        throw notSignedIn();
    admit(rule, call, r);
    if (!read)
        return;
    for (auto& row : r.rows)
        row.erase(row.begin(), row.begin() + kAccessColumnCount);
    call.read = std::make_shared<const Rows>(std::move(r));
}

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName) {
    const Rows r = c.exec("SELECT id FROM teachers WHERE name = $1", {std::string(wireName)});
    if (r.empty())
        return std::nullopt;
    return r.integer(0, 0);
}

} // namespace sabora::server
