/*
 * Picks an id for a new account by reading the accounts table: the wanted id, else one past the
 * largest in use, else the lowest gap. Nothing is reserved here; the id counts as taken once the
 * caller has inserted its row.
 */
#include "server/accounts/AccountIds.h"

#include <limits>
#include <stdexcept>

namespace sabora::server {

std::int64_t freeAccountId(Connection& c, std::optional<std::int64_t> wanted) {
    constexpr std::int64_t kLargest = std::numeric_limits<std::int32_t>::max();
    if (wanted && *wanted > 0 && *wanted <= kLargest &&
        c.exec("SELECT 1 FROM accounts WHERE id = $1", {*wanted}).empty())
        return *wanted;
    const std::int64_t next = c.exec("SELECT COALESCE(MAX(id), 0) + 1 FROM accounts").integer(0, 0);
    if (next <= kLargest)
        return next;
    // The top was taken by a chosen id: the first free id from 1 upwards.
    if (c.exec("SELECT 1 FROM accounts WHERE id = 1").empty())
        return 1;
    // Id 1 is taken by now, so the smallest id without a successor borders the lowest gap: with 1,
    // 2, 5 and 2147483647 in use this gives 3.
    const Rows gap = c.exec("SELECT MIN(a.id) + 1 FROM accounts a WHERE a.id < $1 AND NOT EXISTS "
                            "(SELECT 1 FROM accounts b WHERE b.id = a.id + 1)",
                            {kLargest});
    // MIN over no rows is NULL, which here means that every id up to the largest is in use.
    if (!gap.rows[0][0])
        throw std::runtime_error("no free account id is left");
    return gap.integer(0, 0);
}

} // namespace sabora::server
