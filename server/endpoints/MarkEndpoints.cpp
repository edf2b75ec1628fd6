// The student's own marks of a month.
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/endpoints/Keys.h"
#include "server/store/Store.h"
#include "wire/Separators.h"

#include <string>
#include <vector>

namespace sabora::server {
namespace {

using wire::kMonthMarks;

bool validKey(const wire::MonthMark& m, std::string_view key) {
    return m.kind == wire::MarkKind::Quiz ? isQuizKey(key) : isExamKey(key);
}

// One point look-up per key (an IN list would build a temporary table on every call), $3 on.
std::string markColumns() {
    std::string out;
    for (std::size_t i = 0; i < kMonthMarks.size(); ++i)
        out += std::string(i > 0 ? ", " : "") +
               "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id AND "
               "mark_key = $" +
               std::to_string(i + 3) + ")";
    return out;
}

// The month's marks, the student already checked: one row when the student is linked to the
// teacher.
std::string studentMode(Call& call) {
    const std::string teacher(call.form.require(wire::field::Teacher));
    // The keys of the month, in the form's order; a month the app does not know sends none.
    std::vector<std::string> keys;
    for (const wire::MonthMark& m : kMonthMarks) {
        if (const auto key = call.form.find(m.name)) {
            if (!validKey(m, *key))
                throw badRequest("Field " + std::string(m.name) + " is not an assessment key.");
            keys.emplace_back(*key);
        }
    }
    std::vector<Param> params{call.account.id, teacher};
    for (std::size_t i = 0; i < kMonthMarks.size(); ++i)
        params.emplace_back(i < keys.size() ? keys[i] : std::string());
    static const std::string query = "SELECT " + markColumns() +
                                     " FROM teachers t JOIN links l ON l.teacher_id = t.id AND "
                                     "l.student_id = $1 WHERE t.name = $2";
    const Rows r = call.store.read([&](Connection& c) { return c.exec(query, params); });
    if (r.empty())
        throw forbidden("Not linked to this teacher.");
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += '%';
        appendClean(out, r.view(0, i), "%");
    }
    return out;
}

} // namespace

void addMarkEndpoints(Endpoints& out) {
    out.push_back(row(wire::endpoint::Student_Mode, {Access::Student}, Lane::Read, studentMode));
}

} // namespace sabora::server
