// Teachers of a subject, the student's linked teachers, and linking by code.
#include "server/accounts/Access.h"
#include "server/accounts/Codes.h"
#include "server/accounts/Limiter.h"
#include "server/common/Refusal.h"
#include "server/endpoints/Endpoints.h"
#include "server/store/Store.h"
#include "wire/Separators.h"
#include "wire/Text.h"

#include <algorithm>
#include <set>

namespace sabora::server {
namespace {

constexpr std::string_view kCodeGuess = "code";

// Spends a linking code for the signed-in student. The guess count, the claim on the code and the
// new link share one write, so a code is not marked used without its link being stored with it.
std::string checkCode(Call& call) {
    const Account& student = call.account;
    const std::string code = call.form.text(wire::field::Code, 100);
    const std::string teacherName(call.form.require(wire::field::Teacher));
    // Keyed by the student's id alone, so guesses against different teachers draw on the same
    // limit.
    const GuessRule rules[] = {
        {std::string(kCodeGuess), std::to_string(student.id), call.services.settings.guessLimit}};
    return call.store.write([&](Connection& c) -> std::string {
        // Counted before the code is looked at; a right code gives its place back.
        const auto reservation = reserveGuess(call, c, rules);
        if (!reservation)
            return "Not Found";
        // An unknown teacher leaves the rows empty and gets the same reply as a wrong code; in
        // both cases the guess stays counted.
        const auto teacher = teacherIdByName(c, teacherName);
        const std::string hash = linkingCodeHash(code);
        const Rows r = teacher ? c.exec("SELECT used_by FROM codes WHERE teacher_id = $1 AND "
                                        "code_hash = $2",
                                        {*teacher, hash})
                               : Rows{};
        if (r.empty())
            return "Not Found";
        // A code this student already used is their own link asked again (a second tap, or a
        // reply lost on the way): it is answered as the first was, and is no guess.
        if (r.rows[0][0] && r.integer(0, 0) == student.id) {
            releaseGuess(c, rules, *reservation);
            return "Teacher linked.";
        }
        // The guarded update makes one of two simultaneous uses the winner.
        if (r.rows[0][0] ||
            c.exec("UPDATE codes SET used_by = $1 WHERE teacher_id = $2 AND code_hash = $3 "
                   "AND used_by IS NULL",
                   {student.id, *teacher, hash})
                    .affected != 1)
            return "Already Used";
        releaseGuess(c, rules, *reservation);
        // A student already linked to this teacher may use a second code: the code is spent, and
        // the conflict clause leaves the existing link as it is.
        c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2) ON CONFLICT DO NOTHING",
               {student.id, *teacher});
        return "Teacher linked.";
    });
}

std::string ourTeachers(Call& call) {
    const std::string subject(call.form.require(wire::field::subj));
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT name FROM teachers WHERE subject = $1 ORDER BY id", {subject});
    });
    std::string out;
    for (std::size_t i = 0; i < r.rows.size(); ++i) {
        if (i > 0)
            out += '$';
        // The separator stands only between names, so two teachers give "A$B" and none gives an
        // empty reply.
        out += clean(r.text(i, 0), "$");
    }
    return out;
}

// Accepts the prefix followed by decimal digits only, such as the prefix and "12". The bare prefix
// is turned down by its size, because all_of is true for an empty range.
bool isCandidateField(std::string_view name) {
    constexpr std::string_view prefix = wire::field::T_List;
    if (!name.starts_with(prefix) || name.size() == prefix.size())
        return false;
    name.remove_prefix(prefix.size());
    return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Answers which of the teachers named by the app the student is linked to, in the order the form
// sent them.
std::string linkedTeachers(Call& call) {
    const Account& student = call.account;
    std::vector<std::string> candidates;
    for (const auto& [name, value] : call.form.fields())
        if (isCandidateField(name))
            candidates.push_back(toWireName(value));
    // A form announcing 3 teachers but carrying 2 usable fields is refused here, before the store
    // is read.
    if (call.form.integer(wire::field::NumOfTeachers) !=
        static_cast<std::int64_t>(candidates.size()))
        throw badRequest("NumOfTeachers does not match the T_List fields sent.");
    const Rows r = call.store.read([&](Connection& c) {
        return c.exec("SELECT t.name FROM links l JOIN teachers t ON t.id = l.teacher_id "
                      "WHERE l.student_id = $1",
                      {student.id});
    });
    std::set<std::string> linked;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        linked.insert(r.text(i, 0));
    std::string out;
    // Erasing a name as it is matched reports it once, even if the form repeats it. Unlike the
    // subject list, each name is followed by its separator: "A%B%".
    for (const std::string& name : candidates)
        if (linked.erase(name) == 1)
            out += clean(name, "%") + "%";
    return out;
}

} // namespace

void addLinkEndpoints(Endpoints& out) {
    using namespace wire::endpoint;
    // The last argument is the text a refusal carries: for a code it equals the wrong-code reply,
    // for the two lists it is the same empty text as a list without teachers.
    out.push_back(row(Check_Code, {Access::Student}, Lane::Write, checkCode, "Not Found"));
    out.push_back(row(Get_Our_Teachers, {Access::SignedIn}, Lane::Read, ourTeachers, ""));
    out.push_back(row(GetTeachers, {Access::Student}, Lane::Read, linkedTeachers, ""));
}

} // namespace sabora::server
