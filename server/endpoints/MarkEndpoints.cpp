// The student's own marks of a month.
#include "server/accounts/Access.h"
#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace sabora::server {
namespace {

struct MarkField {
    std::string_view name;
    bool (*valid)(std::string_view);
};

constexpr std::array<MarkField, 5> kMonthFields{{
    {"Quiz1", isQuizKey},
    {"Quiz2", isQuizKey},
    {"Quiz3", isQuizKey},
    {"Quiz4", isQuizKey},
    {"Exam", isExamKey},
}};

// The keys of the month, in the form's order (a month the app does not know sends none); nullopt
// when one is no assessment key.
std::optional<std::vector<std::string>> monthKeys(const Form& form) {
    std::vector<std::string> keys;
    for (const MarkField& f : kMonthFields) {
        if (const auto key = form.find(f.name)) {
            if (!f.valid(*key))
                return std::nullopt;
            keys.emplace_back(*key);
        }
    }
    return keys;
}

// One point look-up per key (an IN list would build a temporary table on every call), $3 to $7.
std::string markColumns(std::string_view student, std::string_view teacher) {
    std::string out;
    for (int i = 0; i < static_cast<int>(kMonthFields.size()); ++i)
        out += std::string(i > 0 ? ", " : "") +
               "(SELECT value FROM marks WHERE student_id = " + std::string(student) +
               " AND teacher_id = " + std::string(teacher) + " AND mark_key = $" +
               std::to_string(i + 3) + ")";
    return out;
}

void addKeyParams(std::vector<Param>& params, const std::vector<std::string>& keys) {
    for (std::size_t i = 0; i < kMonthFields.size(); ++i)
        params.emplace_back(i < keys.size() ? keys[i] : std::string());
}

std::string joinMarks(const Rows& r, std::size_t first, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            out += '%';
        appendClean(out, r.view(0, first + i), "%");
    }
    return out;
}

// The session, the link and the marks in one statement: one round trip to the store. It
// answers only a well-formed request with a session to look up; the refusals come from the
// same checks as ever, in the same order.
std::optional<std::string> studentModeInOneRead(Call& call) {
    const auto teacher = call.form.find("Teacher");
    const auto keys = monthKeys(call.form);
    std::vector<Param> params = sessionParams(call);
    if (!teacher || !keys || params.empty())
        return std::nullopt;
    static const std::string query =
        "SELECT " + std::string(kSessionColumns) + ", l.student_id, " +
        markColumns("a.id", "t.id") + " FROM " + std::string(kSessionJoin) +
        " LEFT JOIN teachers t ON t.name = $8"
        " LEFT JOIN links l ON l.teacher_id = t.id AND l.student_id = a.id"
        " WHERE " +
        std::string(kSessionWhere);
    addKeyParams(params, *keys);
    params.emplace_back(std::string(*teacher));
    const Rows r = call.services.db.read([&](Connection& c) { return c.exec(query, params); });
    adoptSignedInAccount(call, r);
    requireStudent(call);
    if (!r.rows[0][3])
        throw forbidden("Not linked to this teacher.");
    return joinMarks(r, 4, keys->size());
}

std::string studentMode(Call& call) {
    if (auto marks = studentModeInOneRead(call))
        return *marks;
    const Account& student = requireStudent(call);
    const std::string teacher(call.form.require("Teacher"));
    std::vector<std::string> keys;
    for (const MarkField& f : kMonthFields) {
        if (const auto key = call.form.find(f.name)) {
            if (!f.valid(*key))
                throw badRequest("Field " + std::string(f.name) + " is not an assessment key.");
            keys.emplace_back(*key);
        }
    }
    std::vector<Param> params{student.id, teacher};
    addKeyParams(params, keys);
    // One row when the student is linked to the teacher.
    static const std::string query = "SELECT " + markColumns("$1", "t.id") +
                                     " FROM teachers t JOIN links l ON l.teacher_id = t.id AND "
                                     "l.student_id = $1 WHERE t.name = $2";
    const Rows r = call.services.db.read([&](Connection& c) { return c.exec(query, params); });
    if (r.empty())
        throw forbidden("Not linked to this teacher.");
    return joinMarks(r, 0, keys.size());
}

} // namespace

void addMarkEndpoints(Endpoints& out) {
    out.push_back({"/Student_Mode.php", false, studentMode});
}

} // namespace sabora::server
