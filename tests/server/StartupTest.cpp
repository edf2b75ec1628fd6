// The server refuses to start on a store it cannot use, with one line and a non-zero exit,
// instead of serving and failing every request.
#include "StoreTest.h"
#include "server/store/Backup.h"
#include "server/store/Migrations.h"
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace sabora::test {
namespace {

// Each test prepares a store through the library, then runs the real server binary on it as a
// child process, so what is judged is what an operator would see: the error lines, the exit
// status, and whether serving began.
class StartupTest : public EveryStore {
protected:
    // The server's lines on standard error and its exit status; a server that starts
    // serving instead is stopped and counted as a failure.
    struct Outcome {
        // Lines read before serving began; the "serving on" line itself is never added.
        std::vector<std::string> lines;
        int status = 0;
        bool served = false;
    };

    // prefix goes in front of the binary, so a launcher can start it under another user; options
    // go last, after the fixed arguments.
    static Outcome serve(const std::string& url, const std::vector<std::string>& prefix = {},
                         const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = prefix;
        for (const char* a : {SABORA_SERVER_BINARY, "serve", "--db"})
            argv.emplace_back(a);
        argv.push_back(url);
        // Port 0 has the system pick a free port, so a run does not collide with another listener.
        for (const char* a : {"--listen", "127.0.0.1:0", "--hash-cost", "min", "--hash-slots", "1"})
            argv.emplace_back(a);
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess server(Launch(argv).errors(Stream::pipe()));
        Outcome out;
        // The loop ends in one of two ways: the child closes its standard error, as a refusing
        // server does on exit, or it announces that it serves. Without the second exit a server
        // that started would keep this loop waiting.
        for (std::string line; server.readErrorLine(line);) {
            if (line.find("serving on") != std::string::npos) {
                out.served = true;
                server.kill(SIGTERM);
                break;
            }
            out.lines.push_back(line);
        }
        out.status = server.wait();
        return out;
    }

    static void expectRefused(const Outcome& o, const std::string& words) {
        EXPECT_FALSE(o.served);
        EXPECT_NE(o.status, 0);
        // Must stay an ASSERT, as the next line indexes the first element. It returns from this
        // helper only, so the calling test goes on, including any clean-up after the call.
        ASSERT_EQ(o.lines.size(), 1u);
        EXPECT_NE(o.lines[0].find(words), std::string::npos) << o.lines[0];
    }

    static void change(const std::string& url, const std::function<void(server::Connection&)>& fn) {
        auto db = server::openDb(url, 1);
        // Brings the store to the current schema before fn runs, so fn can count on the tables
        // being there, even in a store just made.
        server::migrate(*db);
        db->write(fn);
    }
};

TEST_P(StartupTest, AStoreOfANewerVersionIsRefused) {
    TestStore store(GetParam());
    // Version 99 stands for a step this binary does not know; the test holds while the known
    // versions stay below it.
    change(store.url(), [](server::Connection& c) {
        c.exec("INSERT INTO schema_migrations (version) VALUES (99)");
    });
    expectRefused(serve(store.url()), "newer");
}

TEST_P(StartupTest, AStoreThatCannotBeWrittenIsRefused) {
    TestStore store(GetParam());
    // The empty change only creates the schema, so that the refusal comes from the missing write
    // access and not from missing tables.
    change(store.url(), [](server::Connection&) {});
    if (GetParam() == StoreKind::Postgres) {
        // A role that may read every table and write none.
        const std::string role = "reader" + std::to_string(getpid());
        // Roles belong to the whole PostgreSQL server and not to one database, hence the process
        // id in the name; the DROP clears a role left by an earlier run with the same id.
        change(store.url(), [&](server::Connection& c) {
            c.script("DROP ROLE IF EXISTS " + role);
            c.script("CREATE ROLE " + role + " LOGIN");
            c.script("GRANT SELECT ON ALL TABLES IN SCHEMA public TO " + role);
        });
        std::string url = store.url();
        // 11 is the length of "user=sabora". The URL must contain that text: otherwise find gives
        // npos and replace throws.
        url.replace(url.find("user=sabora"), 11, "user=" + role);
        expectRefused(serve(url), "cannot write");
        // PostgreSQL will not drop a role that still holds privileges, so they are revoked first.
        change(store.url(), [&](server::Connection& c) {
            c.script("REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role);
            c.script("DROP ROLE " + role);
        });
        return;
    }
    // The file may be read and not written; its folder may take the store's side files.
    const std::string file = store.url().substr(7);
    std::filesystem::permissions(file, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
    // SQLite creates its journal files beside the database, and the server may run below as a user
    // who does not own this folder.
    std::filesystem::permissions(std::filesystem::path(file).parent_path(),
                                 std::filesystem::perms::all);
    // root writes whatever the file's mode says: the server then runs as nobody.
    std::vector<std::string> prefix;
    if (geteuid() == 0)
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
    expectRefused(serve(store.url(), prefix), "cannot write");
}

TEST_P(StartupTest, ADamagedStoreFileIsRefused) {
    if (GetParam() == StoreKind::Postgres)
        GTEST_SKIP() << "PostgreSQL checks its own pages";
    TestStore store(GetParam());
    // 2000 subjects of over 100 bytes each come to more than 200,000 bytes, well past the 65,536
    // asked for below, so there are many pages to damage.
    change(store.url(), [](server::Connection& c) {
        for (int i = 0; i < 2000; ++i)
            c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('filler', $1, 0)",
                   {std::string(100, static_cast<char>('a' + i % 26)) + std::to_string(i)});
    });
    // Every page but the first (the header and the schema) zeroed.
    const std::string file = store.url().substr(7);
    const auto size = std::filesystem::file_size(file);
    ASSERT_GT(size, 16u * 4096u);
    const int fd = ::open(file.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    // The length stays as it was: a file of 204,800 bytes gets 200,704 zeros from offset 4096 on.
    const std::vector<char> zeros(size - 4096, 0);
    ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 4096), static_cast<ssize_t>(zeros.size()));
    ::close(fd);
    expectRefused(serve(store.url()), "damaged");
}

// A store as the sabora-server before the last schema step left it, with a teacher in it.
std::size_t makeOlderStore(const std::string& url) {
    auto db = server::openDb(url, 1);
    std::ostringstream ignored;
    // One below the newest known version, so exactly one step is left to apply.
    const std::size_t older = server::knownSchemaVersion() - 1;
    server::migrate(*db, ignored, older);
    db->write([](server::Connection& c) {
        c.exec("INSERT INTO teachers (name, subject) VALUES ('Teacher_Old', 'Physics')");
    });
    return older;
}

std::size_t schemaOf(const std::string& url) {
    return server::storedSchemaVersion(*server::openDb(url, 1));
}

// The backups taken before a migration in dir.
std::vector<std::string> preMigrationBackups(const std::filesystem::path& dir) {
    std::vector<std::string> found;
    // directory_iterator throws on a folder that does not exist; here that counts as no backups.
    if (std::filesystem::is_directory(dir))
        for (const auto& entry : std::filesystem::directory_iterator(dir))
            if (entry.path().filename().string().find("-schema-") != std::string::npos)
                found.push_back(entry.path().string());
    return found;
}

TEST_P(StartupTest, AStoreOfAnOlderVersionIsRefusedWithoutMigrate) {
    TestStore store(GetParam());
    const std::size_t older = makeOlderStore(store.url());
    expectRefused(serve(store.url()), "--migrate");
    // A set-up command does not upgrade it by the way either.
    std::vector<std::string> lines;
    ChildProcess admin(Launch({SABORA_SERVER_BINARY, "admin", "--db", store.url(), "add-teacher",
                               "--name", "Teacher_New", "--subject", "Physics"})
                           .errors(Stream::pipe()));
    // Read to the end before waiting, so the child cannot block on a full pipe.
    for (std::string line; admin.readErrorLine(line);)
        lines.push_back(line);
    EXPECT_EQ(admin.wait(), 1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("admin migrate"), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find(GetParam() == StoreKind::Sqlite ? "backup" : "pg_dump"),
              std::string::npos)
        << lines[0];
    // An unchanged version shows that neither the server nor the admin command migrated before
    // refusing.
    EXPECT_EQ(schemaOf(store.url()), older);
    if (GetParam() == StoreKind::Sqlite) {
        const std::string file = store.url().substr(7);
        EXPECT_TRUE(preMigrationBackups(std::filesystem::path(file).parent_path()).empty());
    }
}

TEST_P(StartupTest, AnOlderStoreIsMigratedOnAskingAndOnSqliteBackedUpFirst) {
    const std::string binary = SABORA_SERVER_BINARY;
    struct Case {
        const char* how;
        bool serve;
        bool ownFolder; // the backup goes to a folder given
    };
    const Case cases[] = {
        {"serve --migrate", true, false},
        {"serve --migrate --backup-dir", true, true},
        {"admin migrate", false, false},
        {"admin migrate --backup-dir", false, true},
    };
    // A new store for each case, since a migrated one is no longer older.
    for (const Case& c : cases) {
        TestStore store(GetParam());
        const std::size_t older = makeOlderStore(store.url());
        const bool sqlite = GetParam() == StoreKind::Sqlite;
        const std::filesystem::path folder =
            sqlite ? std::filesystem::path(store.url().substr(7)).parent_path()
                   : std::filesystem::temp_directory_path();
        const std::filesystem::path backups = c.ownFolder ? folder / "backups" : folder;
        std::vector<std::string> options;
        // On PostgreSQL the option is left out, so its two --backup-dir cases run like the plain
        // ones.
        if (c.ownFolder && sqlite)
            options = {"--backup-dir", backups.string()};
        if (c.serve) {
            // Put in front, so that --backup-dir stays next to its value.
            options.insert(options.begin(), "--migrate");
            EXPECT_TRUE(serve(store.url(), {}, options).served) << c.how;
        } else {
            std::vector<std::string> argv{binary, "admin", "--db", store.url(), "migrate"};
            argv.insert(argv.end(), options.begin(), options.end());
            EXPECT_EQ(runToEnd(argv).status, 0) << c.how;
        }
        EXPECT_EQ(schemaOf(store.url()), server::knownSchemaVersion()) << c.how;
        if (!sqlite)
            continue;
        const auto found = preMigrationBackups(backups);
        ASSERT_EQ(found.size(), 1u) << c.how;
        // The copy must still have the older version, which shows it was taken before the
        // migration; the teacher read from it below shows that it carries the data too.
        EXPECT_EQ(server::checkCopy(found[0]), older) << c.how;
        auto copy = server::openDb("sqlite:" + found[0], 1);
        EXPECT_EQ(copy->read([](server::Connection& conn) {
            return conn.exec("SELECT name FROM teachers").text(0, 0);
        }),
                  "Teacher_Old");
    }
}

SABORA_ON_EVERY_STORE(StartupTest);

} // namespace
} // namespace sabora::test
