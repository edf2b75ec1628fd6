#pragma once
// A real server on 127.0.0.1 on a free port, in this process, over a fresh store of either
// kind, with a clock the test moves by hand; and browsers that talk to it over HTTP, each
// with its own cookie.
#include "server/Server.h"
#include "server/admin/Admin.h"
#include "server/http/Observability.h"
#include "server/store/Db.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Client;
}

namespace sabora::test {

enum class StoreKind { Sqlite, Postgres };
std::string storeName(StoreKind kind);
inline void PrintTo(StoreKind kind, std::ostream* os) {
    *os << storeName(kind);
}

class ManualClock final : public server::Clock {
public:
    std::int64_t now() const override { return m_now.load(); }
    void advance(std::int64_t seconds) { m_now += seconds; }

private:
    std::atomic<std::int64_t> m_now{1'766'448'000}; // 23-12-2025, midday
};

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    int status = 0; // 0: no HTTP answer at all
    std::string body;
    std::string setCookie;
    std::string location; // the Location header of a redirect
};

std::string formEncode(const Fields& fields);

class Browser {
public:
    explicit Browser(int port) : m_port(port) {}
    Reply post(const std::string& path, const Fields& fields);
    Reply postRaw(const std::string& path, const std::string& body);
    Reply get(const std::string& path);
    // The cookies held, as a Cookie header sends them ("a=1; b=2").
    const std::string& cookie() const { return m_cookie; }
    // Holds exactly the cookies of that header.
    void setCookie(std::string c);
    // The value of one cookie held, empty when there is none.
    std::string cookieValue(const std::string& name) const;
    // Connects from this loopback address (127.0.0.2, say) instead of 127.0.0.1: another client.
    void setSourceAddress(std::string address) { m_source = std::move(address); }

private:
    Reply keep(Reply r);
    void prepare(httplib::Client& client) const;
    void hold(const std::string& name, const std::string& value);
    int m_port;
    std::vector<std::pair<std::string, std::string>> m_jar; // in the order first set
    std::string m_cookie;
    std::string m_source;
};

// A fresh store: a SQLite file in a temporary directory, or a new database on the shared
// throw-away PostgreSQL server.
class TestStore {
public:
    explicit TestStore(StoreKind kind);
    ~TestStore();
    const std::string& url() const { return m_url; }

private:
    StoreKind m_kind;
    std::string m_dir;
    std::string m_database;
    std::string m_url;
};

class TestServer {
public:
    explicit TestServer(StoreKind kind, server::Settings settings = {},
                        std::string pictureBase64 = {}, server::Listen listen = listenDefaults(),
                        std::shared_ptr<server::Observability> watch = {});
    // Any free port on 127.0.0.1, a few loops and workers.
    static server::Listen listenDefaults();
    ~TestServer();

    server::Db& db() { return *m_db; }
    // The store's address, for a store of another process's on the same data.
    const std::string& storeUrl() const { return m_store.url(); }
    ManualClock& clock() { return m_clock; }
    server::Passwords& passwords() { return *m_passwords; }
    int port() const { return m_port; }
    Browser browser() const { return Browser(m_port); }
    // How often an endpoint has woken the push sender (there is none: a test sends by hand).
    int pushWakes() const { return m_pushWakes.load(); }
    // The queued messages a reader of the store saw when the sender was last woken.
    int queuedAtLastWake() const { return m_queuedAtWake.load(); }

    // Runs an admin command in process; returns its status, output and errors.
    struct AdminResult {
        int status;
        std::string out;
        std::string err;
    };
    AdminResult admin(const std::vector<std::string>& args, const std::string& input = {});

    // Shorthands for building a school.
    void addTeacher(const std::string& wireName, const std::string& subject);
    // A staff account of the teacher, signed in; returns its browser and id.
    std::pair<Browser, std::int64_t> staff(const std::string& teacher, const std::string& user);
    // A registered student, signed in; returns its browser and id.
    std::pair<Browser, std::int64_t> student(const std::string& user, int wantedId = 0);
    // Links a signed-in student to a teacher with a freshly issued code.
    void link(Browser& student, std::int64_t id, const std::string& teacher);
    std::vector<std::string> issueCodes(const std::string& teacher, int count);

    // Every row of every table, in a fixed order: two equal snapshots mean nothing changed.
    std::string snapshot();
    // The same, as a connection sees it (inside its transaction).
    static std::string snapshot(server::Connection& c);

    // The server itself, for the tests that walk its table of rows or serve a row in a lane
    // of their choosing.
    server::Server& http() { return *m_server; }

private:
    StoreKind m_kind;
    TestStore m_store;
    std::unique_ptr<server::Db> m_db;
    ManualClock m_clock;
    server::Settings m_settings;
    std::unique_ptr<server::Passwords> m_passwords;
    std::unique_ptr<server::Server> m_server;
    int m_port = 0;
    std::atomic<int> m_pushWakes{0};
    std::atomic<int> m_queuedAtWake{-1};
    std::thread m_thread;
};

// Registration fields of a valid student, to be changed by a test.
Fields registrationFields(const std::string& user, int id = 0);

} // namespace sabora::test
