// sabora-server serve [options] | sabora-server admin --db DB COMMAND [options]
// `--help` after the program or any command lists its options with their defaults.
#include "server/Server.h"
#include "server/accounts/HashWorkers.h"
#include "server/admin/Admin.h"
#include "server/admin/BenchSeed.h"
#include "server/admin/StoreCommands.h"
#include "server/http/Observability.h"
#include "server/http/RequestLog.h"
#include "server/http/WebFiles.h"
#include "server/push/Sender.h"
#include "server/store/Backup.h"
#include "server/store/BackupSchedule.h"
#include "server/store/Migrations.h"
#include "server/store/Upgrade.h"

#include <CLI/CLI.hpp>
#include <sodium.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <thread>

using namespace sabora::server;

namespace {

// Footer of both the serve and the admin help, because both take --hash-cost through addCommon.
constexpr const char* kCostNote =
    "--hash-cost min lowers the password-hash cost for tests only; never use it in a school.";

// Any text but "min" gives the interactive cost; the IsMember check in addCommon has already
// refused other words.
HashCost hashCost(const std::string& text) {
    return text == "min" ? HashCost::minimum() : HashCost::interactive();
}

// Reads the whole file into memory and encodes it with the standard alphabet and padding. A file
// that cannot be opened is thrown as a ValidationError, which main reports as a usage error with
// exit code 2.
std::string base64File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CLI::ValidationError("--picture", "cannot read the picture " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The encoded length counts a terminating NUL: 3 bytes of input need 5, four characters and
    // the NUL. libsodium writes that NUL too, so the buffer must have room for it until pop_back
    // drops it.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

// "HOST:PORT" into the listen settings; the error text when it is not one.
std::string parseListen(const std::string& text, Listen& listen) {
    // The last colon splits, so a host may hold colons itself: "::1:8080" gives the host "::1" and
    // the port 8080. Brackets are not removed.
    const std::size_t colon = text.rfind(':');
    // -1 stands for every kind of failure below, so that the one range check at the end reports
    // them all.
    int port = -1;
    // A colon at position 0, as in ":8080", leaves no host and is refused.
    if (colon != std::string::npos && colon > 0) {
        try {
            std::size_t used = 0;
            port = std::stoi(text.substr(colon + 1), &used);
            // stoi stops quietly at the first character that is no digit. For "h:80x" it uses 2
            // characters of the 3 after the colon, so the port is refused instead of read as 80.
            if (used != text.size() - colon - 1)
                port = -1;
        } catch (const std::exception&) {
            // stoi throws both for text without a number, such as "h:", and for a number too large
            // for an int.
            port = -1;
        }
    }
    if (port < 0 || port > 65535)
        return "--listen must be HOST:PORT (PORT from 0 to 65535)";
    // Reached only with a valid port, so on an error the caller's listen settings are left as they
    // were.
    listen.host = text.substr(0, colon);
    listen.port = port;
    return {};
}

// The options that serve and admin share. The initial values are the defaults, and addCommon shows
// them in the help.
struct Common {
    std::string db = "sqlite:sabora.db";
    std::string cost = "interactive";
};

// The options write straight into common, so it must outlive the parse. capture_default_str reads
// the values at this moment: a default changed later would not show in the help.
void addCommon(CLI::App& app, Common& common) {
    app.add_option("--db", common.db, "sqlite:PATH or postgresql://...")->capture_default_str();
    app.add_option("--hash-cost", common.cost, "password-hash cost: interactive, or min for tests")
        ->check(CLI::IsMember({"interactive", "min"}))
        ->capture_default_str();
}

// What the command line fills in for serve. Some values arrive as text or seconds and serve()
// turns them into their final form: listenText into listen, the two timeouts into milliseconds,
// requestLogMax into a byte count in watch.
struct ServeOptions {
    Common common;
    Listen listen;
    std::string listenText = "127.0.0.1:8080";
    Settings settings;
    std::string picture;
    std::string web;
    // 0 here and in dbConnections means that serve() picks the number from the cores, the threads
    // or the loops.
    int hashSlots = 0;
    int dbConnections = 0;
    // Tells a --threads that was typed from the default of the same value. On PostgreSQL serve()
    // replaces only the default by the pool's size.
    bool threadsGiven = false;
    double requestSeconds = 5;
    double idleSeconds = 30;
    push::PushSettings push;
    bool migrate = false;
    std::string backupDir;
    // Kept as text so that the help shows "1d" and not a converted number; durationCheck judges a
    // given value, and serve() converts it.
    std::string backupEvery = "1d";
    std::size_t keep = 14;
    ObservabilitySettings watch;
    std::string requestLogMax = "10M";
};

// A CLI11 validator returns an empty string to accept a value and the error text to refuse it. The
// value itself is not changed here.
CLI::Validator durationCheck() {
    return CLI::Validator(
        [](std::string& text) {
            return parseDuration(text) ? std::string()
                                       : "must be a whole number of minutes, hours or days "
                                         "(30m, 6h, 1d), from 1m to 366d";
        },
        "DURATION");
}

void addUpgradeAndBackups(CLI::App& serve, ServeOptions& o) {
    serve.add_flag("--migrate", o.migrate,
                   "upgrade a store of an older schema (on SQLite after a backup of it, beside "
                   "the store file or in --backup-dir)");
    // The two options below name this one in needs(), so giving either without --backup-dir is an
    // error. Their defaults alone do not set that off.
    auto* dir = serve.add_option("--backup-dir", o.backupDir,
                                 "take checked backups of the SQLite store into DIR on a schedule");
    serve.add_option("--backup-every", o.backupEvery, "the time between backups: 30m, 6h, 1d")
        ->check(durationCheck())
        ->capture_default_str()
        ->needs(dir);
    serve.add_option("--keep", o.keep, "the newest backups kept; older ones are removed")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str()
        ->needs(dir);
}

// Binds every option to a field of o and captures o by reference in a callback, so o must stay in
// place until the parse and serve() are done. The checks run while parsing, before serve() starts
// anything.
void addServe(CLI::App& serve, ServeOptions& o) {
    addCommon(serve, o.common);
    serve.add_option("--listen", o.listenText, "HOST:PORT to listen on (PORT 0: any free port)")
        ->capture_default_str();
    auto* cert = serve.add_option("--tls-cert", o.listen.tlsCert, "TLS certificate chain (PEM)");
    auto* key = serve.add_option("--tls-key", o.listen.tlsKey, "TLS private key (PEM)");
    // Certificate and key are accepted only as a pair. That is why serve() may look at tlsCert
    // alone to know whether TLS is on.
    cert->needs(key);
    key->needs(cert);
    serve.add_option("--picture", o.picture, "the picture that index.php serves");
    serve.add_option("--web", o.web, "the built browser app's folder, served under /app/");
    // The function passed to each() runs only for a value given on the command line, which is how
    // threadsGiven stays false for the default.
    serve
        .add_option("--threads", o.listen.threads,
                    "threads for the requests' store work; default 64 on SQLite, one per "
                    "store connection on PostgreSQL")
        ->check(CLI::Range(1, 4096))
        ->capture_default_str()
        ->each([&o](const std::string&) { o.threadsGiven = true; });
    serve.add_option("--loops", o.listen.loops, "event loops that read and write; 0: one per core")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    serve
        .add_option("--hash-slots", o.hashSlots,
                    "password-hashing helper processes; 0: a quarter of the cores")
        ->check(CLI::Range(0, 1024))
        ->capture_default_str();
    serve
        .add_option("--hash-per-address", o.settings.hashPerAddressInFlight,
                    "password checks one client address (an IPv6 /64) may have at once")
        ->check(CLI::Range(1, 1024))
        ->capture_default_str();
    serve
        .add_option("--hash-per-address-minute", o.settings.hashPerAddressPerMinute,
                    "password checks one client address may start in a minute")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    serve
        .add_option("--hash-waiting", o.settings.hashWaiting,
                    "password checks that may wait for a hashing slot, beyond the slots")
        ->check(CLI::Range(0, 100000))
        ->capture_default_str();
    serve
        .add_option(
            "--db-connections", o.dbConnections,
            "store connections; 0: the thread count on SQLite, the loop count on PostgreSQL")
        ->check(CLI::Range(0, 4096))
        ->capture_default_str();
    serve
        .add_option("--announcement-limit", o.settings.announcementLimit,
                    "announcements per teacher before \"Clear Old\"")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    serve
        .add_option("--announcement-max-age-days", o.settings.announcementMaxAgeDays,
                    "the removal drops announcements older than this")
        ->check(CLI::Range(1, 100000))
        ->capture_default_str();
    // The lower bound of 0.01 keeps the timeout at 10 ms or more once millis() has cut it to whole
    // milliseconds; a bound of 0 would let a zero timeout through.
    serve
        .add_option("--request-timeout", o.requestSeconds,
                    "seconds for a request's headers and body, and for its reply")
        ->check(CLI::Range(0.01, 3600.0))
        ->capture_default_str();
    serve
        .add_option("--idle-timeout", o.idleSeconds,
                    "seconds a kept-alive connection may wait for its next request")
        ->check(CLI::Range(0.01, 86400.0))
        ->capture_default_str();
    serve
        .add_option("--max-connections", o.listen.maxConnections,
                    "open connections in all; past it the oldest idle one is closed, or, with "
                    "none idle, a new one is turned away at once")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    serve
        .add_option("--max-connections-per-address", o.listen.maxConnectionsPerAddress,
                    "open connections from one client (an IPv4 address, an IPv6 /64)")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    // Both bounds are std::size_t so that Range compares in that type. The upper one is 2 to the
    // power 40, one tebibyte; shifting a plain int that far would overflow.
    serve
        .add_option("--max-unread-bytes-per-address", o.listen.maxUnreadBytesPerAddress,
                    "bytes of replies one client may leave unread at once (shared ones aside); "
                    "past it a connection is closed")
        ->check(CLI::Range(std::size_t{1}, std::size_t{1} << 40))
        ->capture_default_str();
    serve.add_flag("--reuse-port", o.listen.reusePort,
                   "let other processes listen on the same address (the kernel shares clients)");
    serve
        .add_option("--push-subject", o.push.subject,
                    "the contact that push services see with every notification "
                    "(mailto:... or https://...)")
        ->check([](const std::string& s) {
            return s.starts_with("mailto:") || s.starts_with("https://")
                       ? std::string()
                       : std::string("--push-subject must start with mailto: or https://");
        });
    serve.add_flag("--allow-local-push", o.push.allowLocal,
                   "let notifications go to http and local-network push services (tests only)");
    addUpgradeAndBackups(serve, o);
    // The parse here is run for its exception alone and its result is dropped: a bad range becomes
    // an option error before any helper process or thread exists. The text itself goes on to
    // Observability in serve().
    serve
        .add_option("--metrics-allow", o.watch.metricsAllow,
                    "client address ranges (CIDR, comma-separated) that may read /metrics; "
                    "others get 404")
        ->check([](const std::string& text) {
            try {
                AddressAllow::parse(text);
                return std::string();
            } catch (const std::invalid_argument& e) {
                return std::string(e.what());
            }
        })
        ->capture_default_str();
    serve
        .add_option("--request-log", o.watch.requestLog,
                    "a line per request: - for standard output, a FILE, or off")
        ->capture_default_str();
    // As with --metrics-allow, the size is parsed only to judge it. serve() parses the same text
    // again for the value.
    serve
        .add_option("--request-log-max", o.requestLogMax,
                    "size at which the request log file moves to FILE.1 (K, M or G)")
        ->check([](const std::string& text) {
            try {
                parseByteSize(text);
                return std::string();
            } catch (const std::invalid_argument& e) {
                return std::string(e.what());
            }
        })
        ->capture_default_str();
    serve
        .add_option("--request-log-keep", o.watch.requestLogKeep,
                    "old request log files kept (FILE.1 .. FILE.N)")
        ->check(CLI::Range(0, 1000))
        ->capture_default_str();
    serve.footer(kCostNote);
}

// Cuts toward zero: 2.5 seconds become 2500 ms, and a fraction of a millisecond is lost. The
// ranges of the two timeout options keep the product well within a long long.
std::chrono::milliseconds millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

// Runs in a fixed order: check the options, start the hashing helpers, then the log, the store,
// the push thread, the server and last the backups. The locals end in the reverse order, so the
// server and the backups are gone before the store, the clock and the sender they were given.
// Returns the process's exit code.
int serve(ServeOptions& o) {
    if (const std::string error = parseListen(o.listenText, o.listen); !error.empty())
        throw CLI::ValidationError("--listen", error);
    // Besides refusing the option, this check makes it valid to dereference sqliteFile() where the
    // backups are started.
    if (!o.backupDir.empty() && !sqliteFile(o.common.db))
        throw CLI::ValidationError("--backup-dir", "is for SQLite stores; back PostgreSQL up "
                                                   "with pg_dump (see the README, Backups)");
    // A folder that already exists is fine. A failure throws a filesystem error, which main
    // reports with exit code 1, not as a usage error.
    if (!o.backupDir.empty())
        std::filesystem::create_directories(o.backupDir);
    o.listen.requestTimeout = millis(o.requestSeconds);
    o.listen.idleTimeout = millis(o.idleSeconds);
    // Read and encoded once, before the server starts; without --picture the pointer stays null.
    const auto picture =
        o.picture.empty() ? nullptr : std::make_shared<const std::string>(base64File(o.picture));
    std::shared_ptr<const WebFiles> web;
    // Without --web the pointer stays null and serveWebFiles is not called. A folder that WebFiles
    // refuses with invalid_argument is reported as a wrong option, so the exit code is 2.
    if (!o.web.empty()) {
        try {
            web = std::make_shared<const WebFiles>(o.web);
        } catch (const std::invalid_argument& e) {
            throw CLI::ValidationError("--web", e.what());
        }
    }
    // Follows the certificate: the Secure mark on a cookie is meant for HTTPS, and browsers
    // generally hold such a cookie back on plain HTTP. It has to be set before the settings go to
    // Server below.
    o.settings.secureCookies = !o.listen.tlsCert.empty();
    // hardware_concurrency may return 0 when the number is unknown, hence the 1. The helpers below
    // have the same floor: 16 cores give 4, while 2 cores would give 0 and are raised to 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Hashing runs in helper processes, started first, before any thread or open store; more
    // of them than a quarter of the cores would take too much CPU from the other requests.
    Passwords passwords(
        hashCost(o.common.cost),
        std::make_unique<HashWorkers>(o.hashSlots > 0 ? o.hashSlots : std::max(1u, cores / 4)));
    // The request log's thread comes after the helpers.
    o.watch.requestLogMaxBytes = parseByteSize(o.requestLogMax);
    // Shared, since the server takes it too, further down.
    std::shared_ptr<Observability> watch;
    try {
        watch = std::make_shared<Observability>(o.watch);
    } catch (const std::invalid_argument& e) {
        throw CLI::ValidationError("--metrics-allow", e.what());
    }
    // Must come before Server is built, because the server receives o.listen there.
    o.listen.observe = watch->observer();
    // On SQLite every worker may read at once. A PostgreSQL connection is a process on the
    // database server: one per event loop keeps that server's cores busy without a crowd of
    // idle backends (its default limit, 100, is shared by every server process); requests
    // beyond the pool wait for a connection.
    const bool sqlite = o.common.db.starts_with("sqlite:");
    // The count is worked out for the pool's size only; o.listen.loops keeps its 0 for the server
    // to read.
    const int loops = o.listen.loops > 0 ? o.listen.loops : static_cast<int>(cores);
    // With 8 cores and no options, PostgreSQL gets 8 loops and 8 connections, and the step below
    // lowers the threads to 8. With --db-connections 20 both connections and threads are 20. With
    // --threads 32 the 32 workers share 8 connections. On SQLite the pool takes the thread count
    // instead.
    const int pool = o.dbConnections > 0 ? o.dbConnections : (sqlite ? o.listen.threads : loops);
    // A PostgreSQL worker without a connection of its own only waits for one, and every
    // hand-over between such waiters is a wake-up: the workers match the connections.
    if (!sqlite && !o.threadsGiven)
        o.listen.threads = pool;
    // From here on the store is open, so the hashing helpers must already have been started above.
    auto db = openDb(o.common.db, static_cast<std::size_t>(pool));
    SystemClock clock;
    // Has to run before anything uses the tables, starting with the Vapid keys just below.
    // o.migrate carries the operator's consent to an upgrade, and messages go to standard error.
    prepareStore(*db, o.common.db, UpgradeOptions{o.migrate, o.backupDir, clock.now()}, std::cerr);
    // Notifications go out from a thread of their own, never from a request.
    const push::Vapid vapid = push::Vapid::fromStore(*db, o.push.subject);
    // Declared before the server because the server's wake callback refers to it: the server is
    // destroyed first, so the callback cannot outlive the sender.
    push::PushSender pushSender(*db, vapid, clock, o.push);
    pushSender.start();
    // One option feeds two places: the sender reads o.push, the server reads o.settings. The copy
    // must be made before Server is built.
    o.settings.allowLocalPush = o.push.allowLocal;
    // The lambda captures pushSender by reference. It only wakes the sender's thread, so a request
    // does not wait for a notification to go out.
    Server server(Services{*db, clock, passwords, o.settings, picture, [&] { pushSender.wake(); }},
                  o.listen);
    if (web)
        server.serveWebFiles(web);
    server.serveObservability(watch);
    // The message below prints this port and not o.listen.port, which is 0 when the system was
    // asked to choose a free one.
    const int port = server.bind();
    // Only the part of --db before its first colon is printed, "sqlite" or "postgresql", since the
    // rest of a PostgreSQL address may hold a password.
    std::cerr << "sabora-server: serving on " << o.listen.host << ":" << port << " ("
              << o.common.db.substr(0, o.common.db.find(':')) << ")\n";
    // Backups run in a thread of their own, never on an event loop, until the server ends.
    std::optional<ScheduledBackups> backups;
    // Both dereferences hold: a non-SQLite store with --backup-dir was refused at the top, and a
    // given --backup-every has passed durationCheck. Without the option the optional stays empty
    // and no backup thread runs.
    if (!o.backupDir.empty())
        backups.emplace(BackupSchedule{*sqliteFile(o.common.db), o.backupDir,
                                       *parseDuration(o.backupEvery), o.keep},
                        std::cerr);
    return server.run() ? 0 : 1;
}

// The admin commands and their options, each option required; the commands check the values.
struct AdminCommand {
    const char* name;
    const char* help;
    // Names without the leading dashes; addAdmin adds them. Their order here is the order in which
    // runAdmin receives them.
    std::vector<const char*> options;
};

// The rows must live as long as the parser, because the callbacks in addAdmin keep references to
// them. Adding a row is enough to give a command its help and its required options, but runAdmin
// has to know the name as well.
const AdminCommand kAdminCommands[] = {
    {"add-teacher", "add a teacher under the name the app sends", {"name", "subject"}},
    {"add-staff",
     "add a staff account bound to a teacher (password on standard input)",
     {"username", "name", "teacher"}},
    {"issue-codes", "print new linking codes of a teacher, one a line", {"teacher", "count"}},
    {"set-timetable", "set a teacher's timetable (reply text on standard input)", {"teacher"}},
    {"set-contacts", "set a teacher's contacts (reply text on standard input)", {"teacher"}},
    {"add-video", "add a video to a teacher's list", {"teacher", "name", "url"}},
    {"demo", "load the demo school (once)", {}},
};

// The result of parsing admin. One of three things is set: storeCommand for backup, restore and
// migrate, args for the other known commands, or neither, and then admin() falls back on the words
// that were left over.
struct AdminOptions {
    Common common;
    std::vector<std::string> args; // the command and its options, as runAdmin reads them
    // CLI11 keeps a reference to each bound string. Holding them by pointer keeps their addresses
    // fixed while the vector grows; plain strings would move.
    std::vector<std::unique_ptr<std::string>> values;
    std::string storeCommand; // backup, restore or migrate: work on the store as a whole
    std::string file;
    std::string backupDir;
};

// backup FILE, restore FILE, migrate: the store's --db may also follow the command.
void addStoreCommands(CLI::App& admin, AdminOptions& o) {
    CLI::App* backup = admin.add_subcommand(
        "backup", "write a checked copy of the SQLite store to FILE, while it is being served");
    // restore binds the same field. The two cannot clash, as addAdmin allows at most one command
    // per run.
    backup->add_option("FILE", o.file, "the copy to write")->required();
    CLI::App* restore = admin.add_subcommand(
        "restore", "replace the SQLite store by a checked copy (no server may have it open)");
    restore->add_option("FILE", o.file, "the copy to restore")->required();
    CLI::App* migrate = admin.add_subcommand(
        "migrate", "upgrade the store to this version's schema (on SQLite after a backup)");
    migrate->add_option("--backup-dir", o.backupDir,
                        "where the backup before the upgrade goes; default: beside the store");
    for (CLI::App* sub : {backup, restore, migrate}) {
        // An option that the command does not know is handed up to admin, which is how --db is
        // accepted after the command's name.
        sub->fallthrough();
        sub->callback([&o, sub] { o.storeCommand = sub->get_name(); });
    }
}

void addAdmin(CLI::App& admin, AdminOptions& o) {
    addCommon(admin, o.common);
    // Zero is allowed because an unknown command does not count as a subcommand: it lands among
    // the extras. Asking for exactly one would stop it before runAdmin could answer.
    admin.require_subcommand(0, 1);
    // A command this table does not know yet still reaches runAdmin, which judges it.
    admin.allow_extras();
    for (const AdminCommand& c : kAdminCommands) {
        CLI::App* sub = admin.add_subcommand(c.name, c.help);
        for (const char* option : c.options) {
            auto& value = *o.values.emplace_back(std::make_unique<std::string>());
            sub->add_option(std::string("--") + option, value)->required();
        }
        // Runs once the command has been parsed and rebuilds its words in table order, however
        // they were typed: "add-staff --teacher T --name N --username U" becomes add-staff,
        // --username U, --name N, --teacher T. The options are required, so each has a value to
        // read.
        sub->callback([&o, &c, sub] {
            o.args = {c.name};
            for (std::size_t i = 0; i < c.options.size(); ++i) {
                o.args.push_back(std::string("--") + c.options[i]);
                o.args.push_back(
                    sub->get_option(std::string("--") + c.options[i])->as<std::string>());
            }
        });
    }
    addStoreCommands(admin, o);
    // The marks as CSV: a repeated --key, a flag and a FILE do not fit the table above. Each
    // hands runAdmin its words in a fixed order; --db may also follow the command.
    CLI::App* exportMarks = admin.add_subcommand(
        "export-marks", "write a teacher's marks as CSV to FILE, or to standard output");
    // Without take_all, CLI11 would refuse a repeated --key. The callback below passes the values
    // on in the order given.
    exportMarks->add_option("--key", "only this assessment key's column (repeat for more)")
        ->take_all();
    exportMarks->add_option("FILE", "the CSV file to write");
    CLI::App* importMarks = admin.add_subcommand(
        "import-marks", "check every row of a CSV file of marks, then write all or nothing");
    importMarks->add_flag("--dry-run")->description("print what would change and change nothing");
    importMarks->add_option("FILE", "the CSV file to read")->required();
    for (CLI::App* sub : {exportMarks, importMarks}) {
        sub->allow_extras(false); // the admin's own allowance would let a misspelt option pass
        // Writes to the same string as admin's own --db. When it is left out here, the value given
        // before the command, or the default, stays.
        sub->add_option("--db", o.common.db, "sqlite:PATH or postgresql://...");
        sub->add_option("--teacher", "the teacher's wire name")->required();
        // For "export-marks FILE --key A --key B --teacher T" the words become export-marks,
        // --teacher T, --key A, --key B, FILE. Each command is asked only for options it has,
        // since CLI11 throws when asked for an unknown one; that is why the name is tested before
        // --key and --dry-run.
        sub->callback([&o, sub] {
            o.args = {sub->get_name(), "--teacher",
                      sub->get_option("--teacher")->as<std::string>()};
            if (sub->get_name() == "export-marks")
                for (const std::string& key : sub->get_option("--key")->results())
                    o.args.insert(o.args.end(), {"--key", key});
            else if (sub->count("--dry-run") > 0)
                o.args.push_back("--dry-run");
            // Last, and only when given: export-marks may go without a FILE, while import-marks
            // requires one.
            if (sub->count("FILE") > 0)
                o.args.push_back(sub->get_option("FILE")->as<std::string>());
        });
    }
    admin.footer(kCostNote);
}

int admin(AdminOptions& o, const std::vector<std::string>& extras) {
    const AdminIo io{std::cin, std::cout, std::cerr};
    SystemClock clock;
    // The three store commands return before openDb below: they get the --db text and not an open
    // store, as restore needs a store that nobody has open.
    if (o.storeCommand == "backup")
        return runBackup(o.common.db, o.file, io);
    if (o.storeCommand == "restore")
        return runRestore(o.common.db, o.file, io);
    if (o.storeCommand == "migrate")
        return runMigrate(o.common.db, o.backupDir, clock.now(), io);
    // Empty means that no known command ran its callback. The leftover words then serve as the
    // command, which is also the way bench-seed gets here, as it is not in the table.
    if (o.args.empty())
        o.args = extras;
    auto db = openDb(o.common.db, 2);
    // A set-up command never upgrades a store by the way: that is admin migrate's work.
    prepareStore(*db, o.common.db, UpgradeOptions{}, std::cerr);
    Passwords passwords(hashCost(o.common.cost), 1);
    // The load benchmark's school (scripts/bench.sh): no command of the school's own, so not in
    // the table or the help.
    if (!o.args.empty() && o.args[0] == "bench-seed")
        return runBenchSeed(*db, passwords, clock, o.args, io);
    return runAdmin(*db, passwords, clock, o.args, io);
}

} // namespace

// Exit codes: 0 for help, 2 for a wrong command line, 1 for a failure while running; otherwise
// what serve() or admin() returns.
int main(int argc, char** argv) {
    CLI::App app("The Sabora backend: every endpoint the app calls, over SQLite or PostgreSQL.",
                 "sabora-server");
    // Exactly one mode must be given, so after a successful parse a command that is not serve is
    // admin.
    app.require_subcommand(1);
    // Both structs live in main because the options and callbacks registered below point into them
    // until the chosen mode has finished.
    ServeOptions serveOptions;
    AdminOptions adminOptions;
    CLI::App* serveCommand = app.add_subcommand("serve", "serve the app's endpoints over HTTP");
    CLI::App* adminCommand = app.add_subcommand("admin", "the school's set-up commands");
    addServe(*serveCommand, serveOptions);
    addAdmin(*adminCommand, adminOptions);
    // A client that drops its connection mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        // CLI11 would only say that a command is missing.
        if (argc > 1 && argv[1][0] != '-' && std::string_view(argv[1]) != "serve" &&
            std::string_view(argv[1]) != "admin")
            throw CLI::ExtrasError("unknown mode " + std::string(argv[1]) + " (serve or admin)",
                                   CLI::ExitCodes::ExtrasError);
        app.parse(argc, argv);
        if (serveCommand->parsed())
            return serve(serveOptions);
        // remaining() holds the words that admin's allow_extras let through unparsed.
        return admin(adminOptions, adminCommand->remaining());
    } catch (const CLI::ParseError& e) {
        // CLI11 reports --help by throwing too, with exit code 0; app.exit prints the help text.
        // ValidationErrors thrown by serve() itself also arrive in this handler and take the path
        // below.
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::cerr << "sabora-server: " << e.what() << "\n"
                  << "(sabora-server --help, or COMMAND --help, lists the options)\n";
        return 2;
    } catch (const std::exception& e) {
        // This handler must stay after the one for ParseError, which is itself a std::exception
        // and would otherwise end here with exit code 1.
        std::cerr << "sabora-server: " << e.what() << "\n";
        return 1;
    }
}
