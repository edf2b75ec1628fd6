#pragma once
// The store: SQL written once in a portable subset ("$1".. placeholders, ON CONFLICT, RETURNING)
// over two drivers. A connection is leased from the driver's pool for one unit of work.
#include "server/ConnectionPool.h"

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

    // While one is alive on a thread, that thread is an event loop: read() there takes only a
    // connection that is free at once and never waits on a lock, and write() is refused; both
    // throw MovesToWorker instead of waiting.
    class LoopScope {
    public:
        LoopScope();
        ~LoopScope();
        LoopScope(const LoopScope&) = delete;
        LoopScope& operator=(const LoopScope&) = delete;
    };
    static bool onLoop();

    // Runs fn on a leased connection without a transaction: single reads.
    template <typename F> auto read(F&& fn) {
        if (onLoop())
            return readOnLoop(fn);
        auto lease = m_lease();
        return fn(*lease);
    }

    // Runs fn inside a transaction; returns once it is committed, and throws (with nothing of
    // fn kept) when fn throws or the commit fails. fn may run on another thread, and again
    // after a serialisation conflict; it must not call the Db itself.
    template <typename F> auto write(F&& fn) {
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
    virtual std::unique_ptr<Connection> connect() = 0;
    // One transaction per write, retried on a serialisation conflict.
    virtual void runWrite(const Work& work);
    ConnectionPool::Lease m_lease() {
        return m_pool.acquire([this] { return connect(); });
    }

private:
    template <typename F> auto readOnLoop(F& fn) {
        ConnectionPool::Lease lease = m_pool.tryAcquire();
        if (!lease)
            throw MovesToWorker{false};
        struct Waits {
            Connection& c;
            ~Waits() { c.waitForLocks(true); }
        } restore{*lease};
        lease->waitForLocks(false);
        try {
            return fn(*lease);
        } catch (const RetryableConflict&) {
            throw MovesToWorker{false};
        }
    }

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
