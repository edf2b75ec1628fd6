#pragma once
// Whether the store answers, for /healthz: a trivial read on a thread and a connection of its
// own (so a busy pool does not read as a dead store), waited for a short while only, so a
// store that hangs makes the check fail instead of hanging it.
#include "server/accounts/Passwords.h"
#include "server/common/Call.h"
#include "server/http/Http.h"
#include "server/http/Metrics.h"
#include "server/store/Db.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace sabora::server {

class StoreProbe {
public:
    StoreProbe(Db& db, std::chrono::milliseconds timeout);
    // Waits for a probe under way: a store that hangs holds the server's end as it holds
    // every other read.
    ~StoreProbe();
    StoreProbe(const StoreProbe&) = delete;
    StoreProbe& operator=(const StoreProbe&) = delete;

    // A read started after this call succeeded within the timeout. Asks that come while a
    // probe runs share the next one.
    bool answers();

private:
    void run();
    bool probe();
    Db& m_db;
    // Kept on PostgreSQL while it works; on SQLite opened for each probe, since a fresh open
    // is what tells that the file is still there and readable. Only the probe's thread uses it.
    std::unique_ptr<Connection> m_connection;
    std::chrono::milliseconds m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::uint64_t m_asked = 0;
    std::uint64_t m_finished = 0; // the asks the last probe covered
    bool m_answered = false;
    bool m_stopping = false;
    std::thread m_thread;
};

// How long /healthz waits for the store.
inline constexpr std::chrono::milliseconds kHealthWait{1000};

// 200 "ok" when the store answers, 503 "unavailable" when not; nothing else is told.
HttpReply healthReply(const HttpRequest& request, StoreProbe& probe);

// The server's own values in the scrape: open connections, the password hashes in progress,
// and on SQLite the write groups committed (one sync of the log each).
void addServerMetrics(Metrics& metrics, Services& services, const HttpServer& http);

} // namespace sabora::server
