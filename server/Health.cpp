/*
 * Answers health checks through one probing thread and registers the server's sampled metrics.
 * Callers of answers() and the thread meet in two counters under m_mutex: asks raise m_asked, and
 * a finished probe moves m_finished up to the asks it covered. The store itself is read with the
 * mutex released, so a slow read cannot stop callers from timing out.
 */
#include "server/Health.h"

namespace sabora::server {

// The thread starts using the mutex, conditions and counters at once, so m_thread must stay the
// last member declared.
StoreProbe::StoreProbe(Db& db, std::chrono::milliseconds timeout)
    : m_db(db), m_timeout(timeout), m_thread([this] { run(); }) {}

StoreProbe::~StoreProbe() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

bool StoreProbe::answers() {
    std::unique_lock lock(m_mutex);
    const std::uint64_t ticket = ++m_asked;
    m_wake.notify_one();
    // On a timeout the result of an older probe is not consulted.
    return m_done.wait_for(lock, m_timeout, [&] { return m_finished >= ticket; }) && m_answered;
}

bool StoreProbe::probe() {
    try {
        if (!m_connection)
            m_connection = m_db.openConnection();
        const bool answered = m_connection->exec("SELECT 1").rows.size() == 1;
        if (!answered || m_connection->broken() || m_db.dialect() == Dialect::Sqlite)
            m_connection.reset();
        return answered;
    } catch (const std::exception&) {
        // Dropping the connection makes the next probe open a new one instead of failing on this
        // one again.
        m_connection.reset();
        return false;
    }
}

void StoreProbe::run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || m_asked > m_finished; });
        if (m_stopping)
            return;
        // Taken before the read: if ask 5 arrives while a probe covering 4 runs, m_finished
        // becomes 4 and ask 5 waits for the next probe.
        const std::uint64_t covered = m_asked;
        lock.unlock();
        const bool answered = probe();
        lock.lock();
        m_answered = answered;
        m_finished = covered;
        m_done.notify_all();
    }
}

HttpReply healthReply(const HttpRequest& request, StoreProbe& probe) {
    HttpReply reply;
    if (request.path != "/healthz") {
        reply.status = 404;
        reply.body = "No such endpoint.";
    } else if (probe.answers()) {
        reply.body = "ok";
    } else {
        reply.status = 503;
        reply.body = "unavailable";
    }
    reply.headers.emplace_back("Cache-Control", "no-store");
    return reply;
}

// The samplers keep references, so the server, passwords and store must outlive their use by
// metrics.
void addServerMetrics(Metrics& metrics, Services& services, const HttpServer& http) {
    metrics.sampled("sabora_http_open_connections", "Client connections open now.",
                    Metrics::Kind::Gauge,
                    [&http] { return static_cast<double>(http.openConnections()); });
    metrics.sampled(
        "sabora_password_hashes_in_progress",
        "Password hashes and checks waiting for a hashing slot or running.", Metrics::Kind::Gauge,
        [&passwords = services.passwords] { return static_cast<double>(passwords.inProgress()); });
    // PostgreSQL commits are its own server's to count.
    if (services.db.dialect() == Dialect::Sqlite)
        metrics.sampled("sabora_store_write_groups",
                        "Write groups committed, each with one sync of the store's log.",
                        Metrics::Kind::Counter,
                        [&db = services.db] { return static_cast<double>(db.commitCount()); });
}

} // namespace sabora::server
