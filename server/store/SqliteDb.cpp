#include "server/store/SqliteDb.h"

#include "server/store/StatementCache.h"

#include <sqlite3.h>

#include <charconv>
#include <mutex>
#include <vector>

namespace sabora::server {
namespace {

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, Finalize>;

[[noreturn]] void fail(sqlite3* db, int rc) {
    const std::string message = std::string("sqlite: ") + sqlite3_errmsg(db);
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        throw ConstraintViolation(message);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        throw RetryableConflict(message);
    throw std::runtime_error(message);
}

class SqliteConnection final : public Connection {
public:
    explicit SqliteConnection(const std::string& path) {
        sqlite3* raw = nullptr;
        const int rc = sqlite3_open_v2(
            path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
            nullptr);
        m_db.reset(raw);
        if (rc != SQLITE_OK)
            throw std::runtime_error("cannot open the SQLite file " + path + ": " +
                                     (raw ? sqlite3_errmsg(raw) : "out of memory"));
        waitForLocks(true);
        // WAL lets readers run beside the writer; FULL syncs the log at every commit, so an
        // answered write survives a crash of the process and of the machine.
        simple("PRAGMA journal_mode=WAL");
        simple("PRAGMA synchronous=FULL");
        simple("PRAGMA foreign_keys=ON");
    }

    void waitForLocks(bool wait) override { sqlite3_busy_timeout(m_db.get(), wait ? 10000 : 0); }

    Rows exec(std::string_view sql, std::span<const Param> params) override {
        const Prepared& statement = prepared(sql);
        sqlite3_stmt* stmt = statement.stmt.get();
        struct Reset {
            sqlite3_stmt* s;
            ~Reset() {
                sqlite3_reset(s);
                sqlite3_clear_bindings(s);
            }
        } reset{stmt};
        bind(statement, params);
        Rows out;
        const int columns = sqlite3_column_count(stmt);
        for (;;) {
            const int rc = sqlite3_step(stmt);
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail(m_db.get(), rc);
            auto& row = out.rows.emplace_back();
            row.reserve(columns);
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_NULL) {
                    row.emplace_back(std::nullopt);
                } else {
                    const auto* text = sqlite3_column_text(stmt, c);
                    row.emplace_back(std::string(reinterpret_cast<const char*>(text),
                                                 sqlite3_column_bytes(stmt, c)));
                }
            }
        }
        out.affected = sqlite3_stmt_readonly(stmt) ? 0 : sqlite3_changes(m_db.get());
        return out;
    }

    void script(std::string_view sql) override { simple(std::string(sql).c_str()); }
    void begin() override { simple("BEGIN IMMEDIATE"); }
    void commit() override { simple("COMMIT"); }
    void rollback() override { sqlite3_exec(m_db.get(), "ROLLBACK", nullptr, nullptr, nullptr); }

private:
    void simple(const char* sql) {
        const int rc = sqlite3_exec(m_db.get(), sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            fail(m_db.get(), rc);
    }

    // A statement and where each of its parameters goes: $n is numbered by where it first
    // appears in the text, so $2 may come first. Found once, when the statement is prepared.
    struct Prepared {
        StatementPtr stmt;
        std::vector<int> indexOf; // indexOf[n - 1]: the index of $n, 0 when the text has none
    };

    const Prepared& prepared(std::string_view sql) {
        if (const Prepared* known = m_statements.find(sql))
            return *known;
        sqlite3_stmt* raw = nullptr;
        const int rc = sqlite3_prepare_v3(m_db.get(), sql.data(), static_cast<int>(sql.size()),
                                          SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
        if (rc != SQLITE_OK)
            fail(m_db.get(), rc);
        Prepared made{StatementPtr(raw), {}};
        for (int index = 1; index <= sqlite3_bind_parameter_count(raw); ++index) {
            const char* name = sqlite3_bind_parameter_name(raw, index);
            const std::size_t n = name && name[0] == '$' ? parameterNumber(name + 1) : 0;
            if (n == 0)
                continue;
            if (made.indexOf.size() < n)
                made.indexOf.resize(n, 0);
            made.indexOf[n - 1] = index;
        }
        return m_statements.add(sql, std::move(made));
    }

    // The n of "$n"; 0 for a name that is not a number.
    static std::size_t parameterNumber(std::string_view digits) {
        std::size_t n = 0;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        return ec == std::errc() && end == digits.data() + digits.size() ? n : 0;
    }

    void bind(const Prepared& statement, std::span<const Param> params) {
        sqlite3_stmt* stmt = statement.stmt.get();
        for (std::size_t i = 0; i < params.size() && i < statement.indexOf.size(); ++i) {
            const int index = statement.indexOf[i];
            if (index == 0)
                continue;
            int rc;
            if (const auto* n = std::get_if<std::int64_t>(&params[i]))
                rc = sqlite3_bind_int64(stmt, index, *n);
            else {
                const auto& s = std::get<std::string>(params[i]);
                // The parameters outlive the statement's run, so SQLite need not copy them.
                rc = sqlite3_bind_text(stmt, index, s.data(), static_cast<int>(s.size()),
                                       SQLITE_STATIC);
            }
            if (rc != SQLITE_OK)
                fail(m_db.get(), rc);
        }
    }

    // Statements are finalised before the connection closes: members go in reverse order.
    std::unique_ptr<sqlite3, CloseDb> m_db;
    StatementCache<Prepared> m_statements;
};

} // namespace

SqliteDb::SqliteDb(std::string path, std::size_t poolSize)
    : Db(poolSize), m_path(std::move(path)), m_inUse(m_path, StoreLock::Mode::Shared) {
    // SQLite counts every allocation under one process-wide mutex unless told not to; with
    // many worker threads that mutex is the bottleneck. The setting is SQLite's own, taken
    // once, before the library starts.
    static std::once_flag configured;
    std::call_once(configured, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
}

SqliteDb::~SqliteDb() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_work.notify_one();
    if (m_writer.joinable())
        m_writer.join();
    // The writer is gone: the teller tells what is left and ends.
    {
        std::lock_guard lock(m_mutex);
        m_writerGone = true;
    }
    m_toTell.notify_one();
    if (m_teller.joinable())
        m_teller.join();
}

void SqliteDb::enqueue(Queued item, std::unique_lock<std::mutex>&) {
    // Started on the first write, long after the hashing helpers were forked.
    if (!m_writer.joinable()) {
        m_teller = std::thread([this] { tellGroups(); });
        m_writer = std::thread([this] { writeGroups(); });
    }
    m_queue.push_back(std::move(item));
    if (m_writerIdle)
        m_work.notify_one();
}

void SqliteDb::runWrite(const Work& work) {
    Pending mine(&work);
    std::unique_lock lock(m_mutex);
    enqueue(Queued{&mine, nullptr}, lock);
    mine.finished.wait(lock, [&] { return mine.done; });
    if (mine.error)
        std::rethrow_exception(mine.error);
}

void SqliteDb::submit(GroupJob job) {
    auto owned = std::make_unique<Pending>(nullptr);
    owned->job = std::move(job);
    Pending* p = owned.get();
    std::unique_lock lock(m_mutex);
    m_jobsTaken = true;
    enqueue(Queued{p, std::move(owned)}, lock);
}

void SqliteDb::settleJobs() {
    {
        std::lock_guard lock(m_mutex);
        if (!m_jobsTaken)
            return;
    }
    // Groups run in order: once this empty write is done, every job queued before it is too.
    runWrite([](Connection&) {});
}

// The writer never waits for a waiting thread to take its turn: while writes keep coming, one
// group follows the other with nothing between them but the commit. Telling the group's
// requests that they are done (a wake-up for each) is left to the teller, off this path.
void SqliteDb::writeGroups() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_writerIdle = true;
        m_work.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        m_writerIdle = false;
        if (m_queue.empty())
            return;
        std::vector<Queued> group(std::make_move_iterator(m_queue.begin()),
                                  std::make_move_iterator(m_queue.end()));
        m_queue.clear();
        lock.unlock();
        runGroup(group);
        m_commits.fetch_add(1, std::memory_order_release);
        lock.lock();
        m_told.push_back(std::move(group));
        if (m_tellerIdle)
            m_toTell.notify_one();
    }
}

// Groups are told in the order they ran, so once a write is told done, every write queued
// before it is too.
void SqliteDb::tellGroups() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_tellerIdle = true;
        m_toTell.wait(lock, [this] { return !m_told.empty() || m_writerGone; });
        m_tellerIdle = false;
        if (m_told.empty())
            return;
        std::vector<Queued> group = std::move(m_told.front());
        m_told.pop_front();
        // Each waiter is woken alone, and only once its own write is done.
        for (Queued& q : group) {
            q.pending->done = true;
            q.pending->finished.notify_one();
        }
        lock.unlock();
        for (Queued& q : group)
            if (q.owned)
                q.owned->job.settled(!q.owned->error);
        lock.lock();
    }
}

// A write from a worker, or a request's whole work, each in a savepoint of its own: what fails
// is undone alone. A job that keeps its writes has a savepoint for each already.
void SqliteDb::runOne(Connection& c, Pending& p) {
    p.error = nullptr;
    const bool wrapped = p.work || !p.job.keepsItsWrites;
    if (wrapped)
        c.exec("SAVEPOINT w");
    bool keep = true;
    try {
        if (p.work) {
            (*p.work)(c);
        } else {
            keep = p.job.run(c);
        }
    } catch (...) {
        p.error = std::current_exception();
        keep = false;
    }
    if (!wrapped)
        return;
    if (!keep)
        c.exec("ROLLBACK TO w");
    c.exec("RELEASE w");
}

void SqliteDb::runGroup(std::vector<Queued>& group) {
    for (int attempt = 0;; ++attempt) {
        try {
            auto lease = m_lease();
            lease->begin();
            try {
                for (Queued& q : group)
                    runOne(*lease, *q.pending);
                lease->commit();
            } catch (...) {
                lease->rollback();
                throw;
            }
            return;
        } catch (const RetryableConflict&) {
            // Another process held the file past the busy timeout: run the group again.
            if (attempt >= 5) {
                for (Queued& q : group)
                    q.pending->error = std::current_exception();
                return;
            }
        } catch (...) {
            // Nothing of the group was committed; every write in it failed.
            for (Queued& q : group)
                q.pending->error = std::current_exception();
            return;
        }
    }
}

std::unique_ptr<Connection> SqliteDb::connect() {
    return std::make_unique<SqliteConnection>(m_path);
}

} // namespace sabora::server
