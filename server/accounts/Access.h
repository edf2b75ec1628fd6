#pragma once
// Who may call an endpoint: each endpoint's row names its rule, and the server checks it before
// the handler runs, with one look at the store. A refusal is thrown: 401 not signed in, 403 not
// allowed, 404 unknown teacher, 400 a field the rule needs is missing.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The text a read adds to the access statement: columns over the session's account `a` and the
// teacher `t` the rule's field names (", ..."), tables joined after theirs (" LEFT JOIN ...";
// `s` and `l` are taken too), and an order (" ORDER BY ..."); its parameters are $4 on.
struct ReadSql {
    std::string_view columns;
    std::string_view joins = {};
    std::string_view order = {};
};

// A read that rides on the access statement, so that a hot endpoint costs its request one
// statement: the whole statement is written here, beside the session's SQL, for each kind of
// store its own text, the one cheapest there. A store without one runs the plain access
// statement, and the handler reads on its own (on SQLite a statement is no round trip, and a
// read of many rows would carry the access columns on each). A refused request's rows are
// never handed on.
class AccessRead {
public:
    // From the form as sent, before any check: a field missing or malformed reads nothing, and
    // the handler refuses it afterwards, in the order it always has.
    using Params = std::vector<Param> (*)(const Form&);
    AccessRead(std::optional<ReadSql> sqlite, std::optional<ReadSql> postgres, Params fromForm);
    // Null when the read does not ride on this kind of store.
    const std::string* statement(Dialect dialect) const {
        const auto& sql = dialect == Dialect::Sqlite ? m_sqlite : m_postgres;
        return sql ? &*sql : nullptr;
    }
    std::vector<Param> params(const Form& form) const { return m_params(form); }

private:
    std::optional<std::string> m_sqlite;
    std::optional<std::string> m_postgres;
    Params m_params;
};

struct AccessRule {
    Access access = Access::Public;
    // LinkedContent: the form field naming the teacher. For another rule with a read: the
    // teacher the read joins; a missing field names none, and the rule refuses nothing for it.
    std::string_view teacherField = {};
    std::shared_ptr<const AccessRead> read = {};
};

inline AccessRule linkedContent(std::string_view teacherField,
                                std::shared_ptr<const AccessRead> read = {}) {
    return {Access::LinkedContent, teacherField, std::move(read)};
}

// Checks the rule for the call, in the order its refusals have always come: the teacher's
// field, the session, the account's kind, its id field, the teacher, the link. Fills in
// call.account (and call.teacherId for a teacher's content; for another rule's teacher field,
// the teacher when the account may read its content, else 0) and, for a rule with a read that
// rides on this store, call.read: its rows, each with the read's columns only.
void checkAccess(const AccessRule& rule, Call& call);

std::optional<std::int64_t> teacherIdByName(Connection& c, std::string_view wireName);

} // namespace sabora::server
