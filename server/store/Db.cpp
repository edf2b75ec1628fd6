/*
 * Reads typed values out of result cells, runs writes as retried transactions and picks the driver
 * from the URL. Cells hold text, so integers are parsed on request. runWrite leases a connection,
 * runs the work between begin and commit, and rolls back when either the work or the commit
 * throws.
 */
#include "server/store/Db.h"

#include "server/store/PgDb.h"
#include "server/store/SqliteDb.h"

#include <charconv>
#include <filesystem>

namespace sabora::server {

std::string Rows::text(std::size_t row, std::size_t col) const {
    return std::string(view(row, col));
}

std::string_view Rows::view(std::size_t row, std::size_t col) const {
    const Cell& c = rows.at(row).at(col);
    return c ? std::string_view(*c) : std::string_view();
}

std::int64_t Rows::integer(std::size_t row, std::size_t col) const {
    const std::string t = text(row, col);
    std::int64_t v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole cell must be a number: "12x" stops early and an empty or NULL cell has no digits,
    // so both throw instead of passing for 12 or 0.
    if (ec != std::errc() || end != t.data() + t.size())
        throw std::runtime_error("the store returned a non-integer where an integer was expected");
    return v;
}

void Db::submit(GroupJob) {
    throw std::logic_error("this store runs no group jobs");
}

void Db::runWrite(const Work& work) {
    for (int attempt = 0;; ++attempt) {
        // Leased inside the loop, so the connection goes back to the pool between attempts.
        auto lease = m_lease();
        lease->begin();
        try {
            work(*lease);
            lease->commit();
            return;
        } catch (const RetryableConflict&) {
            lease->rollback();
            // Conflicts on attempts 0 to 19 go round again; one on attempt 20, the 21st run,
            // reaches the caller.
            if (attempt >= 20)
                throw;
        } catch (...) {
            lease->rollback();
            throw;
        }
    }
}

std::unique_ptr<Db> openDb(const std::string& url, std::size_t poolSize) {
    if (url.starts_with("sqlite:")) {
        // Skips the 7 characters of "sqlite:", so sqlite:run/sabora.db gives run/sabora.db, and
        // the folder run is created if needed.
        const std::string path = url.substr(7);
        if (path.empty())
            throw std::invalid_argument(
                "--db sqlite: needs a file path, e.g. sqlite:run/sabora.db");
        // A fresh checkout has no folder for the file yet.
        if (const auto folder = std::filesystem::path(path).parent_path(); !folder.empty())
            std::filesystem::create_directories(folder);
        return std::make_unique<SqliteDb>(path, poolSize);
    }
    if (url.starts_with("postgresql://") || url.starts_with("postgres://"))
        return std::make_unique<PgDb>(url, poolSize);
    throw std::invalid_argument("--db must be sqlite:PATH or postgresql://...; got \"" + url +
                                "\"");
}

} // namespace sabora::server
