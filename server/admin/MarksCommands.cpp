/*
 * Turns the arguments of the two marks commands into calls of exportMarksCsv and importMarksCsv,
 * and reports the outcome on the admin streams. runMarksCsvCommand picks the command, which parses
 * its whole command line before it touches a file or the store. A MarksCsvRefusal, from the parser
 * or from the work itself, ends as exit status 2. A sheet with problems gives 1, and other
 * exceptions, such as the one for an unreadable file, pass on to the caller.
 */
#include "server/admin/MarksCommands.h"

#include "server/marks/MarksCsv.h"

#include <fstream>
#include <istream>
#include <iterator>
#include <ostream>

namespace sabora::server {
namespace {

// ---- The commands.

struct CommandLine {
    std::string teacher;
    std::vector<std::string> keys;
    bool dryRun = false;
    std::vector<std::string> files;
};

// args[0] is the command's name, so options start at 1. import decides which options exist: --key
// for an export, --dry-run for an import. A repeated --teacher keeps the last value, while each
// --key adds a column in the order given.
CommandLine parseCommandLine(const std::vector<std::string>& args, bool import) {
    CommandLine line;
    bool teacherGiven = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool valued = arg == "--teacher" || (!import && arg == "--key");
        // Checked before either ++i below, which would otherwise read past the end of args.
        if (valued && i + 1 >= args.size())
            throw MarksCsvRefusal("option " + arg + " needs a value");
        if (arg == "--teacher") {
            line.teacher = args[++i];
            teacherGiven = true;
        } else if (valued) {
            line.keys.push_back(args[++i]);
        } else if (import && arg == "--dry-run") {
            line.dryRun = true;
        } else if (arg.starts_with("--")) {
            throw MarksCsvRefusal("unknown option " + arg + " for " + args[0]);
        } else {
            // A lone "-" has a single dash, so it lands here as a file name.
            line.files.push_back(arg);
        }
    }
    if (!teacherGiven)
        throw MarksCsvRefusal(args[0] + " needs --teacher");
    // importCommand reads files[0] unchecked and relies on this.
    if (line.files.size() > 1 || (import && line.files.empty()))
        throw MarksCsvRefusal(args[0] + (import ? " needs one FILE" : " takes at most one FILE"));
    return line;
}

int exportCommand(Db& db, const std::vector<std::string>& args, AdminIo io) {
    const CommandLine line = parseCommandLine(args, false);
    // The sheet is built before the file is opened: opening truncates it, so a refusal here leaves
    // an earlier export intact.
    const std::string csv = exportMarksCsv(db, line.teacher, line.keys);
    if (line.files.empty() || line.files[0] == "-") {
        io.out << csv << std::flush;
        return 0;
    }
    std::ofstream file(line.files[0], std::ios::binary | std::ios::trunc);
    file << csv;
    file.close();
    // Tested after close, which writes out what is still buffered, so a failed open, a failed
    // write and a full disk all end here.
    if (!file)
        throw std::runtime_error("cannot write " + line.files[0]);
    io.out << "Wrote the marks of " << line.teacher << " to " << line.files[0] << ".\n";
    return 0;
}

std::string readAll(std::istream& in) {
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string changeCount(std::size_t n) {
    return std::to_string(n) + (n == 1 ? " change" : " changes");
}

std::string shown(const std::string& mark) {
    return mark.empty() ? "(blank)" : mark;
}

int importCommand(Db& db, const std::vector<std::string>& args, AdminIo io) {
    const CommandLine line = parseCommandLine(args, true);
    const std::string& path = line.files[0];
    std::string csv;
    if (path == "-") {
        csv = readAll(io.in);
    } else {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            throw std::runtime_error("cannot read " + path);
        csv = readAll(file);
    }
    const MarksImport result = importMarksCsv(db, line.teacher, csv, line.dryRun);
    // Problems go to the error stream with status 1, and no change is listed.
    if (!result.problems.empty()) {
        io.err << "sabora-server admin: nothing imported; "
               << (path == "-" ? std::string("standard input") : path) << " has "
               << result.problems.size() << (result.problems.size() == 1 ? " problem" : " problems")
               << ":\n";
        for (const std::string& p : result.problems)
            io.err << p << "\n";
        return 1;
    }
    for (const MarkChange& c : result.changes)
        io.out << c.student << " " << c.key << ": " << shown(c.from) << " -> " << shown(c.to)
               << "\n";
    // A dry run prints the same list as a real import and differs in this last line: "1 change
    // (dry run: nothing written)."
    io.out << changeCount(result.changes.size())
           << (line.dryRun ? " (dry run: nothing written).\n" : ".\n");
    return 0;
}

} // namespace

int runMarksCsvCommand(Db& db, const std::vector<std::string>& args, AdminIo io) {
    try {
        // at(0) throws on empty args instead of reading past the end; that exception is not caught
        // here.
        return args.at(0) == "import-marks" ? importCommand(db, args, io)
                                            : exportCommand(db, args, io);
    } catch (const MarksCsvRefusal& refusal) {
        io.err << "sabora-server admin: " << refusal.what() << "\n";
        return 2;
    }
}

} // namespace sabora::server
