/*
 * Runs the store's SQL on PostgreSQL through libpqxx. Each connection prepares a statement on
 * first use and runs it by name afterwards, inside the open transaction if there is one and on its
 * own otherwise. Library errors are translated into the types that the retry loops catch, and a
 * lost link sets m_broken, which makes the pool drop the connection.
 */
#include "server/store/PgDb.h"

#include "server/store/StatementCache.h"

#include <pqxx/pqxx>

namespace sabora::server {
namespace {

class PgConnection final : public Connection {
    // Store errors as the callers know them; a lost link marks the connection broken.
    template <typename F> auto guarded(F&& fn) {
        try {
            return fn();
        } catch (const pqxx::unique_violation& e) {
            throw ConstraintViolation(e.what());
        } catch (const pqxx::integrity_constraint_violation& e) {
            throw ConstraintViolation(e.what());
        } catch (const pqxx::serialization_failure& e) {
            throw RetryableConflict(e.what());
        } catch (const pqxx::deadlock_detected& e) {
            throw RetryableConflict(e.what());
        } catch (const pqxx::broken_connection& e) {
            m_broken = true;
            throw std::runtime_error(std::string("postgresql: ") + e.what());
        } catch (const pqxx::failure&) {
            // A backend that was ended reports why before the link goes.
            m_broken = m_broken || !m_conn.is_open();
            throw;
        }
    }

public:
    explicit PgConnection(const std::string& url) : m_conn(url) {}

    Rows exec(std::string_view sql, std::span<const Param> params) override {
        // Resolved before the query runs, so a statement the server refuses to prepare throws
        // here.
        const std::string& name = prepared(sql);
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const Param& p : params) {
            if (const auto* n = std::get_if<std::int64_t>(&p))
                texts.push_back(std::to_string(*n));
            else
                texts.push_back(std::get<std::string>(p));
        }
        return guarded([&] {
            pqxx::result r;
            // libpqxx allows one transaction object at a time on a connection, so an open m_tx
            // must be used; without one, the statement takes effect by itself.
            if (m_tx) {
                r = m_tx->exec_prepared(name, pqxx::prepare::make_dynamic_params(texts));
            } else {
                pqxx::nontransaction once(m_conn);
                r = once.exec_prepared(name, pqxx::prepare::make_dynamic_params(texts));
            }
            Rows out;
            out.affected = static_cast<std::int64_t>(r.affected_rows());
            out.rows.reserve(r.size());
            for (const auto& row : r) {
                auto& cells = out.rows.emplace_back();
                cells.reserve(row.size());
                // NULL becomes an empty optional, distinct from an empty string; the explicit size
                // spares a search for the terminator.
                for (const auto& field : row)
                    cells.emplace_back(
                        field.is_null() ? Cell() : Cell(std::string(field.c_str(), field.size())));
            }
            return out;
        });
    }

    void script(std::string_view sql) override {
        guarded([&] {
            if (m_tx) {
                m_tx->exec(std::string(sql));
            } else {
                pqxx::nontransaction once(m_conn);
                once.exec(std::string(sql));
            }
            return 0;
        });
    }

    void begin() override {
        guarded([&] {
            m_tx = std::make_unique<pqxx::work>(m_conn);
            return 0;
        });
    }
    void commit() override {
        guarded([&] {
            // Moved out first, so m_tx is null even when the commit throws, and the rollback that
            // follows in runWrite has nothing left to abort.
            auto tx = std::move(m_tx);
            tx->commit();
            return 0;
        });
    }
    void rollback() override {
        // Swallows errors because runWrite calls this while handling another exception, which a
        // throw from here would replace.
        try {
            if (m_tx)
                m_tx->abort();
        } catch (const std::exception&) {
            m_broken = m_broken || !m_conn.is_open();
        }
        // Cleared even after a failed abort; otherwise later statements would go to the dead
        // transaction.
        m_tx.reset();
    }
    bool broken() const override { return m_broken; }

private:
    const std::string& prepared(std::string_view sql) {
        if (const std::string* known = m_statements.find(sql))
            return *known;
        // Numbered by the cache's size before the addition, so an empty cache gives s0. The entry
        // is added only after prepare succeeds, so a refused statement is not remembered as known.
        std::string name = "s" + std::to_string(m_statements.size());
        guarded([&] {
            m_conn.prepare(name, std::string(sql));
            return 0;
        });
        return m_statements.add(sql, std::move(name));
    }

    // Declared before m_tx, so that a transaction still open at destruction ends while its
    // connection exists.
    pqxx::connection m_conn;
    // Null outside begin and commit or rollback; exec and script choose their path by it.
    std::unique_ptr<pqxx::work> m_tx;
    StatementCache<std::string> m_statements;
    bool m_broken = false;
};

} // namespace

PgDb::PgDb(std::string url, std::size_t poolSize) : Db(poolSize), m_url(std::move(url)) {}

std::unique_ptr<Connection> PgDb::connect() {
    // The error passes on through the pool's acquire, which then frees the slot it had claimed.
    try {
        return std::make_unique<PgConnection>(m_url);
    } catch (const pqxx::broken_connection& e) {
        throw std::runtime_error(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
}

} // namespace sabora::server
