// The program's command line: a bad option or value ends it with status 2 and names the
// option; the spellings that scripts use keep working.
#include "StoreTest.h"
#include "tests/support/ChildProcess.h"

namespace sabora::test {
namespace {

// Status 2 means the command line was refused and 0 that the command did its work.
struct Outcome {
    int status;
    std::string errors;
};

// Returns only when the program ends its error output. A server that starts is not stopped here,
// so the serve cases must be ones that are refused.
Outcome run(const std::vector<std::string>& args) {
    std::vector<std::string> argv{SABORA_SERVER_BINARY};
    argv.insert(argv.end(), args.begin(), args.end());
    ChildProcess p(Launch(argv).errors(Stream::pipe()));
    Outcome r{0, {}};
    for (std::string line; p.readErrorLine(line);)
        r.errors += line + "\n";
    r.status = p.wait();
    return r;
}

TEST(CommandLineTest, BadOptionsAndValuesAreRefusedByName) {
    // A real store, so that the admin cases fail over their arguments and not for want of a
    // database.
    TestStore store(StoreKind::Sqlite);
    struct Case {
        std::vector<std::string> args;
        const char* named;
    };
    // The text looked for is not always the option given: when one option needs another, the
    // missing one is named, as --tls-key for a lone --tls-cert and --backup-dir for a lone --keep.
    // Port 70000 is above 65535, the highest there is. With no arguments at all the message says
    // that something is required.
    const Case cases[] = {
        {{"serve", "--threads", "0"}, "--threads"},
        {{"serve", "--threads", "many"}, "--threads"},
        {{"serve", "--listen", "8080"}, "--listen"},
        {{"serve", "--listen", "127.0.0.1:70000"}, "--listen"},
        {{"serve", "--tls-cert", "cert.pem"}, "--tls-key"},
        {{"serve", "--hash-cost", "low"}, "--hash-cost"},
        {{"serve", "--max-connections", "0"}, "--max-connections"},
        {{"serve", "--no-such-option"}, "--no-such-option"},
        {{"serve", "--backup-every", "6h"}, "--backup-dir"},
        {{"serve", "--keep", "3"}, "--backup-dir"},
        {{"serve", "--backup-dir", "b", "--backup-every", "6x"}, "--backup-every"},
        {{"serve", "--backup-dir", "b", "--backup-every", "0m"}, "--backup-every"},
        {{"serve", "--backup-dir", "b", "--keep", "0"}, "--keep"},
        {{"serve", "--db", "postgresql:///x", "--backup-dir", "b"}, "--backup-dir"},
        {{"admin", "--db", store.url(), "backup"}, "FILE"},
        {{"admin", "--db", store.url(), "restore"}, "FILE"},
        {{"admin", "--db", store.url(), "add-teacher", "--name", "T"}, "--subject"},
        {{"admin", "--db", store.url(), "no-such-command"}, "no-such-command"},
        {{"admin", "--db", store.url(), "import-marks", "--teacher", "T"}, "FILE"},
        {{"admin", "--db", store.url(), "export-marks", "--teacher", "T", "--colour"}, "--colour"},
        {{"no-such-mode"}, "no-such-mode"},
        {{}, "required"},
    };
    for (const Case& c : cases) {
        const Outcome r = run(c.args);
        // The exact status matters to scripts, which can tell a mistake in the call from a command
        // that failed.
        EXPECT_EQ(r.status, 2) << c.named << ": " << r.errors;
        EXPECT_NE(r.errors.find(c.named), std::string::npos) << r.errors;
    }
}

TEST(CommandLineTest, AdminCommandsKeepTheirSpellings) {
    // The commands share one store and their order counts: the teacher must exist before codes and
    // a video are added, and the copy before it is restored.
    TestStore store(StoreKind::Sqlite);
    const std::string db = store.url();
    EXPECT_EQ(run({"admin", "--db", db, "--hash-cost", "min", "demo"}).status, 0);
    EXPECT_EQ(run({"admin", "--db", db, "add-teacher", "--name", "Teacher_Beta", "--subject",
                   "Chemistry"})
                  .status,
              0);
    EXPECT_EQ(run({"admin", "--db", db, "issue-codes", "--teacher", "Teacher_Beta", "--count", "2"})
                  .status,
              0);
    EXPECT_EQ(run({"admin", "--db", db, "add-video", "--teacher", "Teacher_Beta", "--name", "Intro",
                   "--url", "https://example.org/v"})
                  .status,
              0);
    const std::string copy = db.substr(7) + ".copy";
    // The option --db is taken before the command as well as after it. The second backup goes to
    // the same file, so an existing copy may be replaced.
    EXPECT_EQ(run({"admin", "--db", db, "backup", copy}).status, 0);
    EXPECT_EQ(run({"admin", "backup", "--db", db, copy}).status, 0);
    EXPECT_EQ(run({"admin", "--db", db, "migrate"}).status, 0);
    EXPECT_EQ(run({"admin", "--db", db, "migrate", "--backup-dir", copy + ".dir"}).status, 0);
    // The copy goes back into the store it was taken from, again with the option in both places.
    EXPECT_EQ(run({"admin", "restore", copy, "--db", db}).status, 0);
    EXPECT_EQ(run({"admin", "--db", db, "restore", copy}).status, 0);
}

} // namespace
} // namespace sabora::test
