/*
 * Runs the store's statements on PostgreSQL through libpqxx, with one PgConnection for each link
 * that connect opens. exec looks its SQL text up among the statements already prepared on that
 * link, prepares it if missing, and runs it by name, inside the transaction begin opened or by
 * itself. Driver errors pass through guarded, which turns them into the store's own exceptions and
 * notes a lost link for broken() to report.
 */
#include "server/PgDb.h"

#include "server/StatementCache.h"

#include <pqxx/pqxx>

namespace sabora::server {
namespace {

class PgConnection final : public Connection {
    // Store errors as the callers know them; a lost link marks the connection broken.
    template <typename F> auto guarded(F&& fn) {
        // Serialization failures and deadlocks become RetryableConflict, so a caller can tell them
        // from a violated constraint. An exception not listed here passes through unchanged.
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
            broken_ = true;
            throw std::runtime_error(std::string("postgresql: ") + e.what());
        }
    }

public:
    explicit PgConnection(const std::string& url) : conn_(url) {}

    Rows exec(std::string_view sql, std::span<const Param> params) override {
        const std::string& name = prepared(sql);
        std::vector<std::string> texts;
        texts.reserve(params.size());
        for (const Param& p : params) {
            // Integers travel as decimal text too; the server converts each parameter to the type
            // the statement gives it.
            if (const auto* n = std::get_if<std::int64_t>(&p))
                texts.push_back(std::to_string(*n));
            else
                texts.push_back(std::get<std::string>(p));
        }
        return guarded([&] {
            pqxx::result r;
            if (tx_) {
                r = tx_->exec_prepared(name, pqxx::prepare::make_dynamic_params(texts));
            } else {
                // With no transaction open, nontransaction sends no BEGIN, so the statement
                // commits by itself.
                pqxx::nontransaction once(conn_);
                r = once.exec_prepared(name, pqxx::prepare::make_dynamic_params(texts));
            }
            Rows out;
            out.affected = static_cast<std::int64_t>(r.affected_rows());
            out.rows.reserve(r.size());
            for (const auto& row : r) {
                auto& cells = out.rows.emplace_back();
                cells.reserve(row.size());
                // SQL NULL becomes a default Cell, not one built from an empty string.
                for (const auto& field : row)
                    cells.emplace_back(
                        field.is_null() ? Cell() : Cell(std::string(field.c_str(), field.size())));
            }
            return out;
        });
    }

    void script(std::string_view sql) override {
        guarded([&] {
            if (tx_) {
                tx_->exec(std::string(sql));
            } else {
                pqxx::nontransaction once(conn_);
                once.exec(std::string(sql));
            }
            return 0;
        });
    }

    void begin() override {
        guarded([&] {
            tx_ = std::make_unique<pqxx::work>(conn_);
            return 0;
        });
    }
    void commit() override {
        guarded([&] {
            // Moved out first, so tx_ is empty even when commit throws and no later statement
            // lands in the finished transaction.
            auto tx = std::move(tx_);
            tx->commit();
            return 0;
        });
    }
    void rollback() override {
        try {
            if (tx_)
                tx_->abort();
        } catch (const std::exception&) {
            // A failed abort is not thrown on; it marks the connection broken only if the link is
            // closed, and never clears the mark.
            broken_ = broken_ || !conn_.is_open();
        }
        tx_.reset();
    }
    bool broken() const override { return broken_; }

private:
    const std::string& prepared(std::string_view sql) {
        if (auto it = statements_.find(sql); it != statements_.end())
            return it->second;
        // Numbered by cache size: s0 first, then s1. The entry is added only after prepare
        // succeeds, so a statement that failed is prepared afresh next time.
        std::string name = "s" + std::to_string(statements_.size());
        guarded([&] {
            conn_.prepare(name, std::string(sql));
            return 0;
        });
        return statements_.emplace(std::string(sql), std::move(name)).first->second;
    }

    // Declared before tx_ so that it is destroyed after it: a libpqxx transaction must not outlive
    // its connection.
    pqxx::connection conn_;
    std::unique_ptr<pqxx::work> tx_;
    StatementCache<std::string> statements_;
    bool broken_ = false;
};

} // namespace

PgDb::PgDb(std::string url, std::size_t poolSize) : Db(poolSize), url_(std::move(url)) {}

std::unique_ptr<Connection> PgDb::connect() {
    try {
        return std::make_unique<PgConnection>(url_);
    } catch (const pqxx::broken_connection& e) {
        throw std::runtime_error(std::string("cannot connect to PostgreSQL: ") + e.what());
    }
}

} // namespace sabora::server
