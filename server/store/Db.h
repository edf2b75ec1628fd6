#pragma once
// The store: SQL written once in a portable subset ("$1".. placeholders, ON CONFLICT, RETURNING)
// over two drivers. A connection is leased from the driver's pool for one unit of work.
#include "server/store/ConnectionPool.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sabora::server {

using Param = std::variant<std::int64_t, std::string>;
using Cell = std::optional<std::string>;

struct Rows {
    std::vector<std::vector<Cell>> rows;
    std::int64_t affected = 0;

    bool empty() const { return rows.empty(); }
    // Text of a cell, empty for NULL.
    std::string text(std::size_t row, std::size_t col) const;
    // The same without a copy, for as long as the rows live.
    std::string_view view(std::size_t row, std::size_t col) const;
    std::int64_t integer(std::size_t row, std::size_t col) const;
};

// A uniqueness or key constraint refused the write; callers that pick ids or names retry.
struct ConstraintViolation : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Two writers collided (PostgreSQL serialisation); the unit of work may simply be run again.
struct RetryableConflict : std::runtime_error {
    using std::runtime_error::runtime_error;
};

enum class Dialect { Sqlite, Postgres };

// Thrown where a request tried on an event loop needs what a loop must never do: a write, a
// lock held by another connection, or a connection when none is free. The request is then
// answered on a worker, from the start. It is no std::exception, so no handler's catch takes
// it. always: every request of this endpoint will need a worker (it writes).
struct MovesToWorker {
    bool always;
};

// One statement and its parameters, as a read sends them.
struct Statement {
    std::string sql;
    std::vector<Param> params;
};

// Thrown where a read tried on an event loop over a remote store needs a statement not fetched
// yet: the loop sends it (Reads::wanted) without waiting, and once the rows are in, tries the
// request again from the start. No std::exception, so no handler's catch takes it.
struct WantsRead {};

class Connection {
public:
    virtual ~Connection() = default;
    virtual Rows exec(std::string_view sql, std::span<const Param> params) = 0;
    // Runs statements without parameters and without preparing them (schema changes).
    virtual void script(std::string_view sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // A connection whose link to the store failed is dropped instead of going back to the pool.
    virtual bool broken() const { return false; }
    // Off: a lock held elsewhere fails at once (RetryableConflict) instead of being waited for.
    virtual void waitForLocks(bool) {}

    Rows exec(std::string_view sql, std::initializer_list<Param> params = {}) {
        return exec(sql, std::span<const Param>(params.begin(), params.size()));
    }
};

using Work = std::function<void(Connection&)>;

class Db {
public:
    explicit Db(std::size_t poolSize) : m_pool(poolSize) {}
    virtual ~Db() = default;
    virtual Dialect dialect() const = 0;

    // The reads of one request tried on an event loop over a remote store. Each try makes the
    // same reads in the same order (nothing else the request did is kept), so a read is
    // answered from the rows an earlier try fetched; the first one not fetched yet ends the
    // try (WantsRead). A read that differs from the one fetched in its place (the clock moved,
    // say) moves the request to a worker.
    class Reads {
    public:
        // Called at the start of every try.
        void restart() { m_next = 0; }
        // The rows of the next read, or nullptr when they are still to be fetched (then that
        // statement is wanted()); throws MovesToWorker when it is not the read fetched there.
        const Rows* next(std::string_view sql, std::span<const Param> params);
        const Statement& wanted() const { return m_wanted; }
        void fetched(Rows rows);

    private:
        struct Fetched {
            Statement statement;
            Rows rows;
        };
        std::vector<Fetched> m_fetched;
        Statement m_wanted;
        std::size_t m_next = 0;
    };

    // While one is alive on a thread, that thread is an event loop: read() there takes only a
    // connection that is free at once and never waits on a lock, and write() is refused; both
    // throw MovesToWorker instead of waiting. With reads, read() takes no connection at all:
    // it answers from them or throws WantsRead.
    class LoopScope {
    public:
        // own: the loop's own connection, which read() takes instead of one from the pool.
        explicit LoopScope(Reads* reads = nullptr, Connection* own = nullptr);
        ~LoopScope();
        LoopScope(const LoopScope&) = delete;
        LoopScope& operator=(const LoopScope&) = delete;
    };
    static bool onLoop();
    // A connection outside the pool, for an event loop to keep as its own.
    std::unique_ptr<Connection> openConnection() { return connect(); }
    // The address of a store served by another process that an event loop may reach by itself
    // (sending reads without waiting for them); empty for a local store.
    virtual std::string_view remoteAddress() const { return {}; }
    // Moves on once every commit of this process, before that commit is told to anyone; a
    // loop keeps a read transaction open only while it stands still.
    virtual std::uint64_t commitCount() const { return 0; }

    // A request's whole work, for a store that runs writes in groups: run() is called on the
    // store's writer thread inside a group's transaction, its reads and writes on the group's
    // connection (each write() in a savepoint of its own, as atomic as ever); it returns false
    // when what it did must be undone (the request moved to a worker). It may be called again
    // when the group runs again. settled(committed) follows once the group is committed or has
    // failed: nothing it did may be told before that.
    struct GroupJob {
        std::function<bool()> run;
        std::function<void(bool committed)> settled;
    };
    virtual bool takesGroupJobs() const { return false; }
    virtual void submit(GroupJob job);
    // Returns once every job submitted so far has settled.
    virtual void settleJobs() {}

    // Runs fn on a leased connection without a transaction: single reads.
    template <typename F> auto read(F&& fn) {
        if (Connection* group = groupConnection())
            return fn(*group);
        if (onLoop())
            return readOnLoop(fn);
        auto lease = m_lease();
        return fn(*lease);
    }

    // Runs fn inside a transaction; returns once it is committed, and throws (with nothing of
    // fn kept) when fn throws or the commit fails. fn may run on another thread, and again
    // after a serialisation conflict; it must not call the Db itself.
    template <typename F> auto write(F&& fn) {
        if (Connection* group = groupConnection())
            return writeInSavepoint(*group, fn);
        if (onLoop())
            throw MovesToWorker{true};
        using Result = decltype(fn(std::declval<Connection&>()));
        if constexpr (std::is_void_v<Result>) {
            runWrite([&](Connection& c) { fn(c); });
        } else {
            std::optional<Result> result;
            runWrite([&](Connection& c) { result.emplace(fn(c)); });
            return std::move(*result);
        }
    }

protected:
    // While one is alive on the writer thread, the group's connection serves the job it runs.
    class GroupScope {
    public:
        explicit GroupScope(Connection& group);
        ~GroupScope();
        GroupScope(const GroupScope&) = delete;
        GroupScope& operator=(const GroupScope&) = delete;
    };

    virtual std::unique_ptr<Connection> connect() = 0;
    // One transaction per write, retried on a serialisation conflict.
    virtual void runWrite(const Work& work);
    ConnectionPool::Lease m_lease() {
        return m_pool.acquire([this] { return connect(); });
    }

private:
    template <typename F> auto readOnLoop(F& fn) {
        if (Reads* reads = loopReads()) {
            ReplayedReads replayed(*reads);
            return fn(static_cast<Connection&>(replayed));
        }
        if (Connection* own = loopConnection())
            return readWithoutWaiting(*own, fn);
        ConnectionPool::Lease lease = m_pool.tryAcquire();
        if (!lease)
            throw MovesToWorker{false};
        return readWithoutWaiting(*lease, fn);
    }
    template <typename F> static auto readWithoutWaiting(Connection& c, F& fn) {
        struct Waits {
            Connection& c;
            ~Waits() { c.waitForLocks(true); }
        } restore{c};
        c.waitForLocks(false);
        try {
            return fn(c);
        } catch (const RetryableConflict&) {
            throw MovesToWorker{false};
        }
    }

    static Connection* groupConnection();
    template <typename F> static auto writeInSavepoint(Connection& c, F& fn) {
        c.exec("SAVEPOINT request_write");
        try {
            if constexpr (std::is_void_v<decltype(fn(c))>) {
                fn(c);
                c.exec("RELEASE request_write");
            } else {
                auto result = fn(c);
                c.exec("RELEASE request_write");
                return result;
            }
        } catch (...) {
            c.exec("ROLLBACK TO request_write");
            c.exec("RELEASE request_write");
            throw;
        }
    }
    static Reads* loopReads();
    static Connection* loopConnection();
    // Answers reads from the loop's Reads; anything else needs a worker.
    class ReplayedReads final : public Connection {
    public:
        explicit ReplayedReads(Reads& reads) : m_reads(reads) {}
        Rows exec(std::string_view sql, std::span<const Param> params) override;
        void script(std::string_view) override { throw MovesToWorker{true}; }
        void begin() override { throw MovesToWorker{true}; }
        void commit() override { throw MovesToWorker{true}; }
        void rollback() override {}

    private:
        Reads& m_reads;
    };

    ConnectionPool m_pool;
};

// Runs fn again when a uniqueness constraint refused it: for writes that pick the next free id
// or name, where another process may have taken it in between.
template <typename F> auto retryOnConstraint(F&& fn) {
    for (int attempt = 0;; ++attempt) {
        try {
            return fn();
        } catch (const ConstraintViolation&) {
            if (attempt >= 5)
                throw;
        }
    }
}

// "sqlite:PATH" or "postgresql://..." (also "postgres://..."); throws std::invalid_argument
// with a message for anything else.
std::unique_ptr<Db> openDb(const std::string& url, std::size_t poolSize);

} // namespace sabora::server
