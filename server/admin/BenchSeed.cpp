/*
 * Fills the store with students for a load test and writes their session tokens to a file.
 * runBenchSeed checks the arguments, seed adds the students in a single write and returns ids with
 * plain tokens, and the file is written after that. The demo teacher must be there first, since
 * each student is linked to that teacher and gets marks from them.
 */
#include "server/admin/BenchSeed.h"
#include "server/store/Store.h"

#include "server/accounts/AccountIds.h"
#include "server/accounts/Sessions.h"
#include "server/common/UserNames.h"
#include "wire/AssessmentKey.h"

#include <charconv>
#include <fstream>
#include <ostream>

namespace sabora::server {
namespace {

// Must be the name the demo data uses, or seed finds no teacher and stops.
constexpr std::string_view kTeacher = "Teacher_Alpha";
constexpr int kMostStudents = 1'000'000;

// Every mark of the year in one statement a student ($1 the student, $2 the teacher, then a
// value for each key): one round trip instead of fifty.
std::string marksInsert(const std::vector<std::string>& keys) {
    std::string sql = "INSERT INTO marks (student_id, teacher_id, mark_key, value) VALUES ";
    // Placeholders start at $3, after student and teacher: keys A and B give "($1, $2, 'A', $3),
    // ($1, $2, 'B', $4)". The keys go into the SQL unescaped, so they must come from code such as
    // yearKeys, never from input.
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += std::string(i > 0 ? ", " : "") + "($1, $2, '" + keys[i] + "', $" +
               std::to_string(i + 3) + ")";
    return sql;
}

// The order matters only in that the statement and its values must share it; seed uses this one
// list for both.
std::vector<std::string> yearKeys() {
    std::vector<std::string> keys;
    for (int month = 1; month <= AssessmentKey::kMonths; ++month) {
        for (int quiz = 1; quiz <= AssessmentKey::kQuizzesPerMonth; ++quiz)
            keys.push_back(AssessmentKey::quiz(month, quiz));
        keys.push_back(AssessmentKey::exam(month));
    }
    return keys;
}

// The token is kept here because the session row holds only its digest, from which the file could
// not be written.
struct Seeded {
    std::int64_t id;
    std::string token;
};

std::vector<Seeded> seed(Db& db, Passwords& passwords, const Clock& clock, int count) {
    // One hash for them all: the bench signs them in through their sessions, never by password.
    const std::string passwordHash = passwords.hash("benchpass123");
    const std::vector<std::string> keys = yearKeys();
    const std::string marks = marksInsert(keys);
    // Default settings, so the sessions last as long as those defaults say.
    Settings settings;
    Services services{db, clock, passwords, settings, {}, {}};
    return db.write([&](Connection& c) {
        const Rows teacher =
            c.exec("SELECT id FROM teachers WHERE name = $1", {std::string(kTeacher)});
        if (teacher.empty())
            throw std::runtime_error("no demo teacher: run `admin demo` first");
        const std::int64_t teacherId = teacher.integer(0, 0);
        // The free id is asked for once and the rest count up from it: a first of 5000 and a count
        // of 3 give 5000, 5001 and 5002.
        const std::int64_t first = freeAccountId(c);
        std::vector<Seeded> out;
        out.reserve(static_cast<std::size_t>(count));
        // One list serves all the students; each pass overwrites every entry, so nothing is left
        // over from the student before.
        std::vector<Param> values(keys.size() + 2);
        for (std::int64_t id = first; id < first + count; ++id) {
            const std::string user = "bench.school." + std::to_string(id);
            c.exec("INSERT INTO accounts (id, kind, username, password_hash, name, school_year, "
                   "created_at, username_key) VALUES ($1, 's', $2, $3, $4, '3rd Secondary', $5, "
                   "$6)",
                   {id, user, passwordHash, "Bench Student " + std::to_string(id), clock.now(),
                    userNameKey(user)});
            c.exec("INSERT INTO links (student_id, teacher_id) VALUES ($1, $2)", {id, teacherId});
            values[0] = id;
            values[1] = teacherId;
            // Marks run from 0 to 10 and differ between neighbours: id 1005 with k = 3 gives 1008
            // % 11 = 7, stored as the text "7".
            for (std::size_t k = 0; k < keys.size(); ++k)
                values[k + 2] = std::to_string((id + static_cast<std::int64_t>(k)) % 11);
            c.exec(marks, values);
            // The session row exactly as a login makes it.
            Store store(db, &c, Store::Writes::Savepoints);
            // The call starts with no token; startSession puts one there, which is then moved out
            // before the call is dropped.
            Call call{services, store, Form(), {}, {}, 0, {}, {}, nullptr, {}, {}, {}, false};
            startSession(call, c, id);
            out.push_back({id, std::move(call.sessionToken)});
        }
        return out;
    });
}

} // namespace

int runBenchSeed(Db& db, Passwords& passwords, const Clock& clock,
                 const std::vector<std::string>& args, AdminIo io) {
    int students = 0;
    std::string tokens;
    for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--students") {
            const std::string& n = args[i + 1];
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), students);
            // from_chars has already set 12 for "12x", so the count goes back to 0, which the
            // range check below refuses.
            if (ec != std::errc() || end != n.data() + n.size())
                students = 0;
        } else if (args[i] == "--tokens") {
            tokens = args[i + 1];
        } else {
            students = 0;
            break;
        }
    }
    // Five arguments are the command and two pairs. The size test also catches a last option
    // without a value, which the loop does not visit.
    if (students < 1 || students > kMostStudents || tokens.empty() || args.size() != 5) {
        io.err << "usage: admin --db DB bench-seed --students N (1 to " << kMostStudents
               << ") --tokens FILE\n";
        return 2;
    }
    try {
        const std::vector<Seeded> seeded = seed(db, passwords, clock, students);
        std::ofstream out(tokens, std::ios::app);
        for (const Seeded& s : seeded)
            out << s.id << ' ' << s.token << '\n';
        // Flushed before the test, so that an error met while emptying the buffer is seen too.
        out.flush();
        if (!out)
            throw std::runtime_error("cannot write " + tokens);
        // front() and back() need at least one entry, which the check for students < 1 ensures.
        io.out << "Seeded " << seeded.size() << " students, ids " << seeded.front().id << " to "
               << seeded.back().id << ".\n";
        return 0;
    } catch (const std::exception& e) {
        io.err << "sabora-server admin: " << e.what() << "\n";
        return 1;
    }
}

} // namespace sabora::server
