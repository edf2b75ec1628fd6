#pragma once
// A real server on 127.0.0.1 on a free port, in this process, over a fresh store of either
// kind, with a clock the test moves by hand; and browsers that talk to it over HTTP, each
// with its own cookie.
#include "server/Admin.h"
#include "server/Db.h"
#include "server/Server.h"

#include <atomic>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sabora::test {

enum class StoreKind { Sqlite, Postgres };
std::string storeName(StoreKind kind);
inline void PrintTo(StoreKind kind, std::ostream* os) {
    *os << storeName(kind);
}

class ManualClock final : public server::Clock {
public:
    std::int64_t now() const override { return now_.load(); }
    void advance(std::int64_t seconds) { now_ += seconds; }

private:
    std::atomic<std::int64_t> now_{1'766'448'000}; // 23-12-2025, midday
};

using Fields = std::vector<std::pair<std::string, std::string>>;

struct Reply {
    int status = 0; // 0: no HTTP answer at all
    std::string body;
    std::string setCookie;
};

std::string formEncode(const Fields& fields);

class Browser {
public:
    explicit Browser(int port) : port_(port) {}
    Reply post(const std::string& path, const Fields& fields);
    Reply postRaw(const std::string& path, const std::string& body);
    Reply get(const std::string& path);
    const std::string& cookie() const { return cookie_; }
    void setCookie(std::string c) { cookie_ = std::move(c); }

private:
    Reply keep(Reply r);
    int port_;
    std::string cookie_;
};

// A fresh store: a SQLite file in a temporary directory, or a new database on the shared
// throw-away PostgreSQL server.
class TestStore {
public:
    explicit TestStore(StoreKind kind);
    ~TestStore();
    const std::string& url() const { return url_; }

private:
    StoreKind kind_;
    std::string dir_;
    std::string database_;
    std::string url_;
};

class TestServer {
public:
    explicit TestServer(StoreKind kind, server::Settings settings = {},
                        std::string pictureBase64 = {});
    ~TestServer();

    server::Db& db() { return *db_; }
    ManualClock& clock() { return clock_; }
    int port() const { return port_; }
    Browser browser() const { return Browser(port_); }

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

private:
    StoreKind kind_;
    TestStore store_;
    std::unique_ptr<server::Db> db_;
    ManualClock clock_;
    server::Settings settings_;
    std::unique_ptr<server::Passwords> passwords_;
    std::unique_ptr<server::Server> server_;
    int port_ = 0;
    std::thread thread_;
};

// Registration fields of a valid student, to be changed by a test.
Fields registrationFields(const std::string& user, int id = 0);

} // namespace sabora::test
