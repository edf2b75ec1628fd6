/*
 * Runs one set-up command of the school. runAdmin picks a handler by the first argument; the
 * handler checks its options and any standard input, makes its changes inside one db.write, and
 * reports only after that has returned. Wrong input is thrown as Usage from any depth, and
 * runAdmin turns it into a message and an exit status, so handlers return only on success.
 */
#include "server/admin/Admin.h"
#include "server/admin/MarksCommands.h"

#include "server/accounts/AccountIds.h"

#include "server/accounts/Codes.h"
#include "server/accounts/Limiter.h"
#include "server/common/UserNames.h"
#include "wire/PasswordRules.h"
#include "wire/Text.h"

#include <charconv>
#include <cstdlib>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

namespace sabora::server {
namespace {

// A mistake by the person running the command, which gives exit status 2 where other exceptions
// give 1. It derives from std::runtime_error, so its catch clause must stay ahead of the one for
// std::exception.
struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

using Options = std::map<std::string, std::string, std::less<>>;

// "--key value" pairs, each key among those the command knows, every one of them given.
Options parseOptions(const std::vector<std::string>& args, const std::set<std::string>& keys) {
    Options out;
    // args[0] is the command, so pairs start at 1: for "add-video --teacher A" the key is args[1]
    // and its value args[2].
    for (std::size_t i = 1; i < args.size(); i += 2) {
        const std::string& key = args[i];
        if (!key.starts_with("--") || !keys.contains(key.substr(2)))
            throw Usage("unknown option " + key + " for " + args[0]);
        if (i + 1 >= args.size())
            throw Usage("option " + key + " needs a value");
        // A key given twice keeps its last value, and a value is taken as it stands even when it
        // begins with "--".
        out[key.substr(2)] = args[i + 1];
    }
    // Because a missing key is refused here, the handlers can call at() on their own keys without
    // a further test.
    for (const std::string& k : keys)
        if (!out.contains(k))
            throw Usage(args[0] + " needs --" + k);
    return out;
}

// Looks the id up on the caller's connection, so it is read in the same write that uses it. The
// handlers call it before their first change, so an unknown name stops them with nothing written.
std::int64_t teacherId(Connection& c, const std::string& name) {
    const Rows r = c.exec("SELECT id FROM teachers WHERE name = $1", {name});
    if (r.empty())
        throw Usage("no teacher named " + name + " (add it with add-teacher)");
    return r.integer(0, 0);
}

// Standard input as the reply text: the line break(s) a shell adds at the end are dropped.
std::string readText(std::istream& in) {
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Blank lines at the end go too, while line breaks inside the text stay.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    // A zero character is well-formed UTF-8, so it needs a test of its own.
    if (!isValidUtf8(text) || text.find('\0') != std::string::npos)
        throw Usage("standard input must be UTF-8 text");
    return text;
}

// Takes one line and leaves the rest unread; input that is already at its end gives an empty line.
// The "\r" of a Windows line ending is dropped, or it would become part of the password.
std::string readLine(std::istream& in) {
    std::string line;
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

void checkWireName(const std::string& name) {
    if (!isWireName(name))
        throw Usage("teacher name \"" + name +
                    "\" must be in wire form: \"_\" for spaces, none of % $ @ ^ ` * /");
}

int addTeacher(Db& db, const std::vector<std::string>& args, AdminIo io) {
    const Options o = parseOptions(args, {"name", "subject"});
    checkWireName(o.at("name"));
    const std::string& subject = o.at("subject");
    if (subject.empty() || characterCount(subject) > 100 || !isValidUtf8(subject))
        throw Usage("--subject must be a text of 1 to 100 characters");
    // The store's own constraint finds a duplicate name, so no lookup comes first and two runs at
    // once cannot both pass a check.
    try {
        db.write([&](Connection& c) {
            c.exec("INSERT INTO teachers (name, subject) VALUES ($1, $2)", {o.at("name"), subject});
        });
    } catch (const ConstraintViolation&) {
        throw Usage("a teacher named " + o.at("name") + " already exists");
    }
    io.out << "Added teacher " << o.at("name") << " (" << subject << ").\n";
    return 0;
}

int addStaff(Db& db, Passwords& passwords, const Clock& clock, const std::vector<std::string>& args,
             AdminIo io) {
    const Options o = parseOptions(args, {"username", "name", "teacher"});
    // Trimming comes before the checks, so the limits apply to the name that is stored.
    const std::string user(trimUserName(o.at("username")));
    if (user.empty() || characterCount(user) > 50 || !isValidUtf8(user))
        throw Usage("--username must be 1 to 50 characters");
    if (const auto problem = userNameProblem(user))
        throw Usage(*problem);
    if (characterCount(o.at("name")) > 100 || !isValidUtf8(o.at("name")))
        throw Usage("--name must be at most 100 characters");
    const std::string password = readLine(io.in);
    if (!passwordAcceptable(password))
        throw Usage("the password (first line of standard input) needs at least 6 characters, "
                    "a digit, and must not be a number");
    // Hashed before the write begins, so the work is done once, outside the transaction, and a
    // retry uses the same hash.
    const std::string hash = passwords.hash(password);
    // The whole write is inside the retry, so another attempt looks up the teacher, the name and a
    // free id afresh instead of reusing old answers.
    const std::int64_t id = retryOnConstraint([&] {
        return db.write([&](Connection& c) {
            const std::int64_t teacher = teacherId(c, o.at("teacher"));
            const std::string key = userNameKey(user);
            // This must come before the SELECT: the answer that a name is free is of use only if
            // no other run can take the same key before the INSERT.
            serialiseOn(db, c, "username\n" + key);
            // The comparison is by key, not by the spelling typed, and the same key is stored with
            // the account for later checks.
            if (!c.exec("SELECT 1 FROM accounts WHERE username_key = $1", {key}).empty())
                throw Usage("the user name " + user + " is already taken");
            const std::int64_t next = freeAccountId(c);
            c.exec("INSERT INTO accounts (id, kind, username, password_hash, name, teacher_id, "
                   "created_at, username_key) VALUES ($1, 'a', $2, $3, $4, $5, $6, $7)",
                   {next, user, hash, o.at("name"), teacher, clock.now(), key});
            return next;
        });
    });
    io.out << "Added staff account " << user << " with id " << id << ".\n";
    return 0;
}

int issueCodes(Db& db, const std::vector<std::string>& args, AdminIo io) {
    const Options o = parseOptions(args, {"teacher", "count"});
    int count = 0;
    const std::string& n = o.at("count");
    auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), count);
    // Comparing end with the end of the text refuses "12x", which from_chars would read as 12. A
    // number too large for int sets ec, and "-3" parses but fails the lower bound.
    if (ec != std::errc() || end != n.data() + n.size() || count < 1 || count > 10000)
        throw Usage("--count must be a whole number from 1 to 10000");
    const auto codes = db.write([&](Connection& c) {
        const std::int64_t teacher = teacherId(c, o.at("teacher"));
        std::vector<std::string> made;
        // Only codes really inserted are counted. If one of three draws collides with a stored
        // code, made has two entries and the loop draws again.
        while (static_cast<int>(made.size()) < count) {
            std::string code = newLinkingCode();
            const Rows r = c.exec("INSERT INTO codes (teacher_id, code_hash) VALUES ($1, $2) "
                                  "ON CONFLICT DO NOTHING",
                                  {teacher, linkingCodeHash(code)});
            if (r.affected == 1)
                made.push_back(std::move(code));
        }
        return made;
    });
    // The store was given only hashes, so this is where the plain codes are handed over. Printing
    // waits for the write to return, so a failed write shows none.
    for (const std::string& code : codes)
        io.out << code << "\n";
    return 0;
}

// Shared by the timetable and the contacts. The update must take the text as $1 and the teacher's
// id as $2; it replaces the old text, and empty input is accepted.
int setTeacherText(Db& db, const std::vector<std::string>& args, AdminIo io,
                   std::string_view update, std::string_view what) {
    const Options o = parseOptions(args, {"teacher"});
    // Read before the write starts, so a slow or typed input does not hold a transaction open.
    const std::string text = readText(io.in);
    db.write([&](Connection& c) {
        const std::int64_t teacher = teacherId(c, o.at("teacher"));
        c.exec(update, {text, teacher});
    });
    io.out << "Set the " << what << " of " << o.at("teacher") << ".\n";
    return 0;
}

int addVideo(Db& db, const std::vector<std::string>& args, AdminIo io) {
    const Options o = parseOptions(args, {"teacher", "name", "url"});
    if (o.at("name").empty() || characterCount(o.at("name")) > 200 || o.at("url").empty() ||
        characterCount(o.at("url")) > 2000 || !isValidUtf8(o.at("name")) ||
        !isValidUtf8(o.at("url")))
        throw Usage("--name (1 to 200 characters) and --url (1 to 2000) must not be empty");
    db.write([&](Connection& c) {
        const std::int64_t teacher = teacherId(c, o.at("teacher"));
        c.exec("INSERT INTO links_published (teacher_id, list, name, address) "
               "VALUES ($1, 'video', $2, $3)",
               {teacher, o.at("name"), o.at("url")});
    });
    io.out << "Added video " << o.at("name") << " for " << o.at("teacher") << ".\n";
    return 0;
}

constexpr std::string_view kUsage =
    "commands:\n"
    "  add-teacher --name WIRE_NAME --subject TEXT\n"
    "  add-staff --username U --name N --teacher WIRE_NAME   (password on standard input)\n"
    "  issue-codes --teacher WIRE_NAME --count N\n"
    "  set-timetable --teacher WIRE_NAME   (reply text on standard input)\n"
    "  set-contacts --teacher WIRE_NAME    (reply text on standard input)\n"
    "  add-video --teacher WIRE_NAME --name TEXT --url URL\n"
    "  export-marks --teacher WIRE_NAME [--key KEY]... [FILE]   (CSV)\n"
    "  import-marks --teacher WIRE_NAME [--dry-run] FILE        (CSV: all rows or none)\n"
    "  demo\n"
    "  backup FILE | restore FILE | migrate [--backup-dir DIR]   (the store as a whole)\n";

} // namespace

DemoPasswords DemoPasswords::fromEnvironment() {
    auto setting = [](const char* name, const char* fallback) {
        // getenv gives null for a name that is not set; a variable set to nothing also takes the
        // fallback.
        const char* v = std::getenv(name);
        return std::string(v && *v ? v : fallback);
    };
    // The values fill the struct by position, so the student's password must stay first, as it is
    // declared.
    return {setting("SABORA_DEMO_STUDENT_PASSWORD", "student123"),
            setting("SABORA_DEMO_STAFF_PASSWORD", "staff123")};
}

int runAdmin(Db& db, Passwords& passwords, const Clock& clock, const std::vector<std::string>& args,
             AdminIo io) {
    try {
        if (args.empty())
            throw Usage("no command given");
        const std::string& command = args[0];
        if (command == "add-teacher")
            return addTeacher(db, args, io);
        if (command == "add-staff")
            return addStaff(db, passwords, clock, args, io);
        if (command == "issue-codes")
            return issueCodes(db, args, io);
        if (command == "set-timetable")
            return setTeacherText(db, args, io, "UPDATE teachers SET timetable = $1 WHERE id = $2",
                                  "timetable");
        if (command == "set-contacts")
            return setTeacherText(db, args, io, "UPDATE teachers SET contacts = $1 WHERE id = $2",
                                  "contacts");
        if (command == "add-video")
            return addVideo(db, args, io);
        // These get the raw arguments, since a repeated --key, the bare --dry-run and a FILE do
        // not fit the strict pairs of parseOptions.
        if (command == "export-marks" || command == "import-marks")
            return runMarksCsvCommand(db, args, io);
        if (command == "demo") {
            // Called only for its check: with no known keys, anything after "demo" is refused.
            parseOptions(args, {});
            const bool loaded = loadDemo(db, passwords, clock, DemoPasswords::fromEnvironment());
            io.out << (loaded ? "Loaded the demo data.\n" : "The demo data is already loaded.\n");
            return 0;
        }
        throw Usage("unknown command " + command);
    } catch (const Usage& u) {
        io.err << "sabora-server admin: " << u.what() << "\n";
        // The help follows only these two messages, recognised by their text, so their wording
        // here and at the throws must change together. A wrong option gets its one line alone.
        if (std::string_view(u.what()).starts_with("unknown command") ||
            std::string_view(u.what()) == "no command given")
            io.err << kUsage;
        return 2;
    } catch (const std::exception& e) {
        io.err << "sabora-server admin: " << e.what() << "\n";
        return 1;
    }
}

} // namespace sabora::server
