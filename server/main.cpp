// sabora-server serve [options] | sabora-server admin --db DB COMMAND [options]
#include "server/Admin.h"
#include "server/HashWorkers.h"
#include "server/Migrations.h"
#include "server/Server.h"
#include "server/WebFiles.h"

#include <sodium.h>

#include <charconv>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <thread>

using namespace sabora::server;

namespace {

constexpr const char* kUsage =
    "usage:\n"
    "  sabora-server serve [--listen HOST:PORT] [--db sqlite:PATH | --db postgresql://...]\n"
    "                      [--tls-cert FILE --tls-key FILE] [--picture FILE] [--threads N]\n"
    "                      [--announcement-limit N] [--announcement-max-age-days N]\n"
    "                      [--hash-slots N] [--db-connections N]\n"
    "                      [--hash-cost interactive|min] [--web DIR]\n"
    "  sabora-server admin --db DB [--hash-cost interactive|min] COMMAND [OPTIONS]\n"
    "--hash-cost min lowers the password-hash cost for tests only; never use it in a school.\n";

struct BadArguments : std::runtime_error {
    using std::runtime_error::runtime_error;
};

int number(const std::string& option, const std::string& text, int low, int high) {
    int v = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < low || v > high)
        throw BadArguments(option + " must be a whole number from " + std::to_string(low) + " to " +
                           std::to_string(high));
    return v;
}

HashCost hashCost(const std::string& text) {
    if (text == "interactive")
        return HashCost::interactive();
    if (text == "min")
        return HashCost::minimum();
    throw BadArguments("--hash-cost must be interactive or min");
}

std::string base64File(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw BadArguments("cannot read the picture " + path);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                      bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.pop_back(); // the terminating NUL
    return out;
}

struct Common {
    std::string db = "sqlite:sabora.db";
    HashCost cost = HashCost::interactive();
};

// Takes the value of "--option VALUE" at args[i], or throws.
const std::string& valueOf(const std::vector<std::string>& args, std::size_t& i) {
    if (i + 1 >= args.size())
        throw BadArguments(args[i] + " needs a value");
    return args[++i];
}

int serve(const std::vector<std::string>& args) {
    Common common;
    Listen listen;
    Settings settings;
    std::string picture;
    std::shared_ptr<const WebFiles> web;
    int hashSlots = 0;
    int dbConnections = 0;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--db") {
            common.db = valueOf(args, i);
        } else if (a == "--hash-cost") {
            common.cost = hashCost(valueOf(args, i));
        } else if (a == "--listen") {
            const std::string& v = valueOf(args, i);
            const std::size_t colon = v.rfind(':');
            if (colon == std::string::npos || colon == 0)
                throw BadArguments("--listen must be HOST:PORT");
            listen.host = v.substr(0, colon);
            listen.port = number("--listen port", v.substr(colon + 1), 0, 65535);
        } else if (a == "--tls-cert") {
            listen.tlsCert = valueOf(args, i);
        } else if (a == "--tls-key") {
            listen.tlsKey = valueOf(args, i);
        } else if (a == "--picture") {
            picture = base64File(valueOf(args, i));
        } else if (a == "--web") {
            try {
                web = std::make_shared<const WebFiles>(valueOf(args, i));
            } catch (const std::invalid_argument& e) {
                throw BadArguments(e.what());
            }
        } else if (a == "--threads") {
            listen.threads = number(a, valueOf(args, i), 1, 4096);
        } else if (a == "--hash-slots") {
            hashSlots = number(a, valueOf(args, i), 1, 1024);
        } else if (a == "--db-connections") {
            dbConnections = number(a, valueOf(args, i), 1, 4096);
        } else if (a == "--announcement-limit") {
            settings.announcementLimit = number(a, valueOf(args, i), 1, 100000);
        } else if (a == "--announcement-max-age-days") {
            settings.announcementMaxAgeDays = number(a, valueOf(args, i), 1, 100000);
        } else {
            throw BadArguments("unknown option " + a);
        }
    }
    settings.secureCookies = !listen.tlsCert.empty();
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    // Hashing runs in helper processes, started first, before any thread or open store; more
    // of them than a quarter of the cores would take too much CPU from the other requests.
    Passwords passwords(common.cost, std::make_unique<HashWorkers>(
                                         hashSlots > 0 ? hashSlots : std::max(1u, cores / 4)));
    // A PostgreSQL server takes 100 connections by default, shared by every server process;
    // 64 serve one process at full speed (several processes want --db-connections);
    // requests beyond the pool wait for a connection.
    const bool sqlite = common.db.starts_with("sqlite:");
    const int pool = dbConnections > 0 ? dbConnections : (sqlite ? listen.threads : 64);
    auto db = openDb(common.db, static_cast<std::size_t>(pool));
    migrate(*db);
    SystemClock clock;
    Server server(Services{*db, clock, passwords, settings, std::move(picture)}, listen);
    if (web)
        server.serveWebFiles(web);
    const int port = server.bind();
    std::cerr << "sabora-server: serving on " << listen.host << ":" << port << " ("
              << common.db.substr(0, common.db.find(':')) << ")\n";
    return server.run() ? 0 : 1;
}

int admin(const std::vector<std::string>& args) {
    Common common;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        if (args[i] == "--db")
            common.db = valueOf(args, i);
        else if (args[i] == "--hash-cost")
            common.cost = hashCost(valueOf(args, i));
        else
            throw BadArguments("unknown option " + args[i]);
    }
    auto db = openDb(common.db, 2);
    migrate(*db);
    SystemClock clock;
    Passwords passwords(common.cost, 1);
    return runAdmin(
        *db, passwords, clock,
        std::vector<std::string>(args.begin() + static_cast<std::ptrdiff_t>(i), args.end()),
        AdminIo{std::cin, std::cout, std::cerr});
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> all(argv + 1, argv + argc);
    if (all.empty()) {
        std::cerr << kUsage;
        return 2;
    }
    const std::vector<std::string> rest(all.begin() + 1, all.end());
    // A client that drops its connection mid-reply must not end the server.
    std::signal(SIGPIPE, SIG_IGN);
    try {
        if (all[0] == "serve")
            return serve(rest);
        if (all[0] == "admin")
            return admin(rest);
        throw BadArguments("unknown mode " + all[0]);
    } catch (const BadArguments& e) {
        std::cerr << "sabora-server: " << e.what() << "\n" << kUsage;
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "sabora-server: " << e.what() << "\n";
        return 1;
    }
}
