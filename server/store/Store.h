#pragma once
// The store as one request's handler sees it. The lane the request runs in fixes where its
// reads and writes go: the event loop's own connection, the write group's, or connections
// leased from the pool. A write in a lane that only reads is a programming error: it throws
// std::logic_error (answered 500), which the tests that call every endpoint would show.
#include "server/store/Db.h"

#include <stdexcept>

namespace sabora::server {

class Store {
public:
    enum class Writes {
        Refused,      // the lane only reads
        Transactions, // each write a transaction of its own, on a leased connection
        Savepoints,   // each write a savepoint of its own, in the write group's transaction
    };

    // reads: the connection every read and write runs on; nullptr: one leased from db's pool
    // each time (Savepoints needs one).
    Store(Db& db, Connection* reads, Writes writes) : m_db(db), m_own(reads), m_writes(writes) {
        if (writes == Writes::Savepoints && !reads)
            throw std::logic_error("a write group's store needs the group's connection");
    }

    Dialect dialect() const { return m_db.dialect(); }

    template <typename F> auto read(F&& fn) {
        if (m_own)
            return fn(*m_own);
        return m_db.read(fn);
    }

    // Atomic as ever: fn's writes are kept whole or not at all; throws what fn throws.
    template <typename F> auto write(F&& fn) {
        if (m_writes == Writes::Refused)
            throw std::logic_error("a write from an endpoint whose row says it only reads");
        if (m_writes == Writes::Transactions)
            return m_db.write(fn);
        Connection& c = *m_own;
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

private:
    Db& m_db;
    Connection* m_own;
    Writes m_writes;
};

} // namespace sabora::server
