/*
 * Runs a private PostgreSQL server by passing initdb and pg_ctl command lines to the shell, and
 * reaches it through libpqxx over a Unix socket in the cluster's directory. That one directory
 * holds the data, the logs and the socket, so its path is enough to attach to a running cluster.
 * start() prepares the directory, then leaves the launch to resume(), which halt() can later be
 * paired with. An ownership flag decides whether the destructor stops the server and deletes the
 * directory; moving the object hands that duty on.
 */
#include "PgCluster.h"

#include <pqxx/pqxx>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace sabora::test {
namespace {

// Runs a command line through the shell; as root, as the user nobody.
int run(const std::string& command) {
    // As root the command is wrapped in single quotes, so it must not contain one itself; the
    // double quotes resume() puts around the server options pass through intact.
    std::string line = command;
    if (geteuid() == 0)
        line = "runuser -u nobody -- sh -c '" + command + "'";
    // Gives the command's exit status, or -1 when the shell did not exit normally, so callers need
    // only compare with 0.
    const int rc = std::system(line.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

std::string slurp(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

bool PgCluster::available() {
    return std::filesystem::exists(std::string(kPgBin) + "/initdb") &&
           std::filesystem::exists(std::string(kPgBin) + "/pg_ctl");
}

PgCluster PgCluster::start(bool durable) {
    std::string pattern = "/tmp/sabora-pg-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary directory for PostgreSQL");
    const std::string dir = pattern;
    // mkdtemp makes the directory for its creator alone, so root must give it to nobody before
    // initdb, running as that user, can write there.
    if (geteuid() == 0) {
        const passwd* nobody = getpwnam("nobody");
        if (!nobody || chown(dir.c_str(), nobody->pw_uid, nobody->pw_gid) != 0)
            throw std::runtime_error("running as root, but cannot hand " + dir +
                                     " to the user nobody for PostgreSQL");
    }
    // Owned from here on: if a later step throws, the destructor removes the directory. The
    // exception text has the log copied into it before that happens.
    PgCluster cluster(dir, true);
    const std::string bin = kPgBin;
    if (run(bin + "/initdb -D " + dir + "/data -U sabora --auth=trust -E UTF8 --no-locale >" + dir +
            "/initdb.log 2>&1") != 0)
        throw std::runtime_error("initdb failed:\n" + slurp(dir + "/initdb.log"));
    const std::string options = "-c listen_addresses= -c unix_socket_directories=" + dir +
                                " -c max_connections=500 -c shared_buffers=64MB" +
                                (durable ? "" : " -c fsync=off -c synchronous_commit=off");
    // Kept so that a resume() after halt() starts the server with the same settings.
    cluster.m_options = options;
    cluster.resume();
    return cluster;
}

void PgCluster::resume() const {
    // With -w, pg_ctl returns once the server accepts connections or 60 seconds have passed, so
    // callers can connect straight away.
    if (run(std::string(kPgBin) + "/pg_ctl -D " + m_dir + "/data -w -t 60 -l " + m_dir +
            "/server.log -o \"" + m_options + "\" start >/dev/null 2>&1") != 0)
        throw std::runtime_error("PostgreSQL did not start:\n" + slurp(m_dir + "/server.log"));
}

void PgCluster::halt() const {
    // Fast mode disconnects clients and shuts down in order, keeping the data for resume(); stop()
    // can be rougher because it deletes everything.
    if (run(std::string(kPgBin) + "/pg_ctl -D " + m_dir +
            "/data -m fast -w stop >/dev/null 2>&1") != 0)
        throw std::runtime_error("PostgreSQL did not stop:\n" + slurp(m_dir + "/server.log"));
}

PgCluster PgCluster::attach(const std::string& dir) {
    return PgCluster(dir, false);
}
PgCluster PgCluster::adopt(const std::string& dir) {
    return PgCluster(dir, true);
}

PgCluster::PgCluster(PgCluster&& other) noexcept
    : m_dir(std::move(other.m_dir)), m_options(std::move(other.m_options)), m_owned(other.m_owned) {
    // Without this, the moved-from object's destructor would stop the server and delete the
    // directory under its new owner.
    other.m_owned = false;
}

PgCluster::~PgCluster() {
    stop();
}

void PgCluster::stop() {
    if (!m_owned)
        return;
    // Cleared first, so the destructor does nothing after an explicit stop().
    m_owned = false;
    run(std::string(kPgBin) + "/pg_ctl -D " + m_dir + "/data -m immediate -w stop >/dev/null 2>&1");
    std::error_code ignored;
    std::filesystem::remove_all(m_dir, ignored);
}

std::string PgCluster::url(const std::string& database) const {
    return "postgresql:///" + database + "?host=" + m_dir + "&user=sabora";
}

std::string PgCluster::createDatabase(const std::string& name) const {
    pqxx::connection c(url("postgres"));
    // CREATE DATABASE cannot run inside a transaction block, hence nontransaction; the same goes
    // for DROP DATABASE below.
    pqxx::nontransaction t(c);
    t.exec("CREATE DATABASE " + t.quote_name(name));
    return url(name);
}

void PgCluster::dropDatabase(const std::string& name) const {
    try {
        pqxx::connection c(url("postgres"));
        pqxx::nontransaction t(c);
        // FORCE ends sessions still connected to the database, which would otherwise make the drop
        // fail.
        t.exec("DROP DATABASE IF EXISTS " + t.quote_name(name) + " WITH (FORCE)");
    } catch (const std::exception&) {
        // The cluster goes away at the end of the run anyway.
    }
}

} // namespace sabora::test
