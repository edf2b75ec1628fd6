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

    // A connection outside the pool, of this process's own (a probe, an event loop).
    std::unique_ptr<Connection> openConnection() { return connect(); }
    // The address of a store served by another process, which an event loop may reach by
    // itself (sending reads without waiting for them); empty for a local store.
    virtual std::string_view remoteAddress() const { return {}; }
    // Moves on once every commit of this process, before that commit is told to anyone; a
    // loop keeps a read transaction open only while it stands still.
    virtual std::uint64_t commitCount() const { return 0; }

    // A request's whole work, for a store that runs writes in groups: run() is called on the
    // store's writer thread inside a group's transaction, with the group's connection, on which
    // it does all its reads and writes; it returns false when what it did must be undone. It
    // may be called again when the group runs again. settled(committed) follows once the group
    // is committed or has failed: nothing it did may be told before that.
    struct GroupJob {
        std::function<bool(Connection& group)> run;
        std::function<void(bool committed)> settled;
        // Each of the job's writes is a savepoint of its own (a Store's Savepoints) and it keeps
        // whatever else it did (run returns true): the group runs it without a savepoint of its
        // own around it, two statements fewer on the writer's thread a write.
        bool keepsItsWrites = false;
    };
    virtual bool takesGroupJobs() const { return false; }
    virtual void submit(GroupJob job);
    // Returns once every job submitted so far has settled.
    virtual void settleJobs() {}

    // Runs fn on a leased connection without a transaction: single reads. A read that failed
    // because its connection's link to the store broke runs again on another: a read may.
    template <typename F> auto read(F&& fn) {
        for (std::size_t attempt = 0;; ++attempt) {
            auto lease = m_lease();
            try {
                return fn(*lease);
            } catch (const std::exception&) {
                if (!lease->broken() || attempt > m_pool.size())
                    throw;
            }
        }
    }

    // Runs fn inside a transaction; returns once it is committed, and throws (with nothing of
    // fn kept) when fn throws or the commit fails. fn may run on another thread, and again
    // after a serialisation conflict; it must not call the Db itself.
    template <typename F> auto write(F&& fn) {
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
    virtual std::unique_ptr<Connection> connect() = 0;
    // One transaction per write, retried on a serialisation conflict.
    virtual void runWrite(const Work& work);
    ConnectionPool::Lease m_lease() {
        return m_pool.acquire([this] { return connect(); });
    }

private:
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
