#pragma once
// A throw-away PostgreSQL server for the tests: initdb and pg_ctl in a temporary directory,
// listening only on a Unix socket there, run as an unprivileged user when the tests run as
// root (initdb refuses root).
#include <optional>
#include <string>

namespace sabora::test {

inline constexpr const char* kPgBin = "/usr/lib/postgresql/15/bin";

class PgCluster {
public:
    // False when the PostgreSQL programs are not installed at all.
    static bool available();
    // Starts a cluster; throws std::runtime_error with the log when it cannot.
    static PgCluster start(bool durable);
    // A cluster someone else started in dir (the ctest fixture); not stopped by this object.
    static PgCluster attach(const std::string& dir);
    // A cluster started earlier in dir, to be stopped by this object.
    static PgCluster adopt(const std::string& dir);
    PgCluster(PgCluster&& other) noexcept;
    PgCluster& operator=(PgCluster&&) = delete;
    ~PgCluster();

    const std::string& dir() const { return m_dir; }
    std::string url(const std::string& database) const;
    // A fresh, empty database; its URL.
    std::string createDatabase(const std::string& name) const;
    void dropDatabase(const std::string& name) const;
    void stop();
    // Stops the server and starts it again on the same data (a store that went away and came
    // back); only for a cluster this object started.
    void halt() const;
    void resume() const;
    // Leaves the server running past this object; someone else stops it.
    void release() { m_owned = false; }

private:
    PgCluster(std::string dir, bool owned) : m_dir(std::move(dir)), m_owned(owned) {}
    std::string m_dir;
    std::string m_options; // the server's, as start() gave them
    bool m_owned;
};

} // namespace sabora::test
