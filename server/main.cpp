// sabora-server serve [options] | sabora-server admin --db DB COMMAND [options]
// `--help` after the program or any command lists its options with their defaults.
#include "server/Server.h"
#include "server/accounts/HashWorkers.h"
#include "server/admin/Admin.h"
#include "server/admin/BenchSeed.h"
#include "server/http/WebFiles.h"
#include "server/push/Sender.h"
#include "server/store/Migrations.h"

#include <CLI/CLI.hpp>
#include <sodium.h>

#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

using namespace sabora::server;

namespace {

constexpr const char* kCostNote =
    "--hash-cost min lowers the password-hash cost for tests only; never use it in a school.";

HashCost hashCost(const std::string& text) {
    return text == "min" ? HashCost::minimum() : HashCost::interactive();
}

std::string base64File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw CLI::ValidationError("--picture", "cannot read the picture " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

// "HOST:PORT" into the listen settings; the error text when it is not one.
std::string parseListen(const std::string& text, Listen& listen) {
    const std::size_t colon = text.rfind(':');
    int port = -1;
    if (colon != std::string::npos && colon > 0) {
        try {
            std::size_t used = 0;
            port = std::stoi(text.substr(colon + 1), &used);
            if (used != text.size() - colon - 1)
                port = -1;
        } catch (const std::exception&) {
            port = -1;
        }
    }
    if (port < 0 || port > 65535)
        return "--listen must be HOST:PORT (PORT from 0 to 65535)";
    listen.host = text.substr(0, colon);
    listen.port = port;
    return {};
}

struct Common {
    std::string db = "sqlite:sabora.db";
    std::string cost = "interactive";
};

void addCommon(CLI::App& app, Common& common) {
    app.add_option("--db", common.db, "sqlite:PATH or postgresql://...")->capture_default_str();
    app.add_option("--hash-cost", common.cost, "password-hash cost: interactive, or min for tests")
        ->check(CLI::IsMember({"interactive", "min"}))
        ->capture_default_str();
}

struct ServeOptions {
    Common common;
    Listen listen;
    std::string listenText = "127.0.0.1:8080";
    Settings settings;
    std::string picture;
    std::string web;
    int hashSlots = 0;
    int dbConnections = 0;
    bool threadsGiven = false;
    double requestSeconds = 5;
    double idleSeconds = 30;
    push::PushSettings push;
};

void addServe(CLI::App& serve, ServeOptions& o) {
    addCommon(serve, o.common);
    serve.add_option("--listen", o.listenText, "HOST:PORT to listen on (PORT 0: any free port)")
        ->capture_default_str();
    auto* cert = serve.add_option("--tls-cert", o.listen.tlsCert, "TLS certificate chain (PEM)");
    auto* key = serve.add_option("--tls-key", o.listen.tlsKey, "TLS private key (PEM)");
    cert->needs(key);
    key->needs(cert);
    serve.add_option("--picture", o.picture, "the picture that index.php serves");
    serve.add_option("--web", o.web, "the built browser app's folder, served under /app/");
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
                    "open connections in all; more are turned away at once")
        ->check(CLI::Range(1, 1000000))
        ->capture_default_str();
    serve
        .add_option("--max-connections-per-address", o.listen.maxConnectionsPerAddress,
                    "open connections from one client address")
        ->check(CLI::Range(1, 1000000))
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
    serve.footer(kCostNote);
}

std::chrono::milliseconds millis(double seconds) {
    return std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
}

int serve(ServeOptions& o) {
    if (const std::string error = parseListen(o.listenText, o.listen); !error.empty())
        throw CLI::ValidationError("--listen", error);
    o.listen.requestTimeout = millis(o.requestSeconds);
    o.listen.idleTimeout = millis(o.idleSeconds);
    const std::string picture = o.picture.empty() ? std::string() : base64File(o.picture);
    std::shared_ptr<const WebFiles> web;
    if (!o.web.empty()) {
        try {
            web = std::make_shared<const WebFiles>(o.web);
        } catch (const std::invalid_argument& e) {
            throw CLI::ValidationError("--web", e.what());
        }
    }
    o.settings.secureCookies = !o.listen.tlsCert.empty();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Hashing runs in helper processes, started first, before any thread or open store; more
    // of them than a quarter of the cores would take too much CPU from the other requests.
    Passwords passwords(
        hashCost(o.common.cost),
        std::make_unique<HashWorkers>(o.hashSlots > 0 ? o.hashSlots : std::max(1u, cores / 4)));
    // On SQLite every worker may read at once. A PostgreSQL connection is a process on the
    // database server: one per event loop keeps that server's cores busy without a crowd of
    // idle backends (its default limit, 100, is shared by every server process); requests
    // beyond the pool wait for a connection.
    const bool sqlite = o.common.db.starts_with("sqlite:");
    const int loops = o.listen.loops > 0 ? o.listen.loops : static_cast<int>(cores);
    const int pool = o.dbConnections > 0 ? o.dbConnections : (sqlite ? o.listen.threads : loops);
    // A PostgreSQL worker without a connection of its own only waits for one, and every
    // hand-over between such waiters is a wake-up: the workers match the connections.
    if (!sqlite && !o.threadsGiven)
        o.listen.threads = pool;
    auto db = openDb(o.common.db, static_cast<std::size_t>(pool));
    migrate(*db);
    SystemClock clock;
    // Notifications go out from a thread of their own, never from a request.
    const push::Vapid vapid = push::Vapid::fromStore(*db, o.push.subject);
    push::PushSender pushSender(*db, vapid, clock, o.push);
    pushSender.start();
    Server server(Services{*db, clock, passwords, o.settings, picture}, o.listen);
    if (web)
        server.serveWebFiles(web);
    const int port = server.bind();
    std::cerr << "sabora-server: serving on " << o.listen.host << ":" << port << " ("
              << o.common.db.substr(0, o.common.db.find(':')) << ")\n";
    return server.run() ? 0 : 1;
}

// The admin commands and their options, each option required; the commands check the values.
struct AdminCommand {
    const char* name;
    const char* help;
    std::vector<const char*> options;
};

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

struct AdminOptions {
    Common common;
    std::vector<std::string> args; // the command and its options, as runAdmin reads them
    std::vector<std::unique_ptr<std::string>> values;
};

void addAdmin(CLI::App& admin, AdminOptions& o) {
    addCommon(admin, o.common);
    admin.require_subcommand(0, 1);
    // A command this table does not know yet still reaches runAdmin, which judges it.
    admin.allow_extras();
    for (const AdminCommand& c : kAdminCommands) {
        CLI::App* sub = admin.add_subcommand(c.name, c.help);
        for (const char* option : c.options) {
            auto& value = *o.values.emplace_back(std::make_unique<std::string>());
            sub->add_option(std::string("--") + option, value)->required();
        }
        sub->callback([&o, &c, sub] {
            o.args = {c.name};
            for (std::size_t i = 0; i < c.options.size(); ++i) {
                o.args.push_back(std::string("--") + c.options[i]);
                o.args.push_back(
                    sub->get_option(std::string("--") + c.options[i])->as<std::string>());
            }
        });
    }
    admin.footer(kCostNote);
}

int admin(AdminOptions& o, const std::vector<std::string>& extras) {
    if (o.args.empty())
        o.args = extras;
    auto db = openDb(o.common.db, 2);
    migrate(*db);
    SystemClock clock;
    Passwords passwords(hashCost(o.common.cost), 1);
    // The load benchmark's school (scripts/bench.sh): no command of the school's own, so not in
    // the table or the help.
    if (!o.args.empty() && o.args[0] == "bench-seed")
        return runBenchSeed(*db, passwords, clock, o.args, AdminIo{std::cin, std::cout, std::cerr});
    return runAdmin(*db, passwords, clock, o.args, AdminIo{std::cin, std::cout, std::cerr});
}

} // namespace

int main(int argc, char** argv) {
    CLI::App app("The Sabora backend: every endpoint the app calls, over SQLite or PostgreSQL.",
                 "sabora-server");
    app.require_subcommand(1);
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
        return admin(adminOptions, adminCommand->remaining());
    } catch (const CLI::ParseError& e) {
        if (e.get_exit_code() == 0)
            return app.exit(e);
        std::cerr << "sabora-server: " << e.what() << "\n"
                  << "(sabora-server --help, or COMMAND --help, lists the options)\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "sabora-server: " << e.what() << "\n";
        return 1;
    }
}
