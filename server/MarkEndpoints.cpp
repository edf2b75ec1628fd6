// The student's own marks of a month.
#include "server/Access.h"
#include "server/Keys.h"
#include "server/Refusal.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <array>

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

std::string studentMode(Call& call) {
    const Account& student = requireStudent(call);
    const std::string teacher(call.form.require("Teacher"));
    // The keys of the month, in the form's order; a month the app does not know sends none.
    std::vector<std::string> keys;
    for (const MarkField& f : kMonthFields) {
        if (const auto key = call.form.find(f.name)) {
            if (!f.valid(*key))
                throw badRequest("Field " + std::string(f.name) + " is not an assessment key.");
            keys.emplace_back(*key);
        }
    }
    std::vector<Param> params{student.id, teacher};
    for (std::size_t i = 0; i < kMonthFields.size(); ++i)
        params.emplace_back(i < keys.size() ? keys[i] : std::string());
    // One row when the student is linked to the teacher, with one point look-up per key (an
    // IN list would build a temporary table on every call).
    const Rows r = call.services.db.read([&](Connection& c) {
        return c.exec("SELECT "
                      "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id "
                      "AND mark_key = $3), "
                      "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id "
                      "AND mark_key = $4), "
                      "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id "
                      "AND mark_key = $5), "
                      "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id "
                      "AND mark_key = $6), "
                      "(SELECT value FROM marks WHERE student_id = $1 AND teacher_id = t.id "
                      "AND mark_key = $7) "
                      "FROM teachers t JOIN links l ON l.teacher_id = t.id AND l.student_id = $1 "
                      "WHERE t.name = $2",
                      params);
    });
    if (r.empty())
        throw forbidden("Not linked to this teacher.");
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (i > 0)
            out += '%';
        out += clean(r.text(0, i), "%");
    }
    return out;
}

} // namespace

void addMarkEndpoints(Endpoints& out) {
    out.push_back({"/Student_Mode.php", false, studentMode});
}

} // namespace sabora::server
