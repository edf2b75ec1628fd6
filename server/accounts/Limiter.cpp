/*
 * Counts guesses as rows in the attempts table and refuses one when a rule's limit is reached
 * within the window. reserveGuess locks the rules' keys, checks all counts, then inserts one row
 * per rule under a shared reservation; releaseGuess deletes those rows again. Both need the same
 * rules, and reserveGuess needs a transaction around it, since the locks last until that ends.
 */
#include "server/accounts/Limiter.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>

namespace sabora::server {
namespace {

std::string newReservation() {
    unsigned char bytes[16];
    randombytes_buf(bytes, sizeof bytes);
    char hex[sizeof bytes * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, bytes, sizeof bytes);
    return hex;
}

} // namespace

std::vector<GuessRule> accountGuessRules(const Call& call, std::string_view kind,
                                         std::string_view userKey) {
    const Settings& s = call.services.settings;
    // For the kind "login" these are "login-client", keyed by name and address, and "login", keyed
    // by the name alone.
    return {{std::string(kind) + "-client", std::string(userKey) + "\n" + call.clientAddress,
             s.guessLimit},
            {std::string(kind), std::string(userKey), s.guessNameCeiling}};
}

void serialiseOn(Db& db, Connection& c, std::string_view key) {
    if (db.dialect() != Dialect::Postgres)
        return;
    // Postgres takes a 64-bit number as the lock's key, so the first eight bytes of the digest
    // serve. Two keys that share a number would merely wait for each other.
    unsigned char digest[crypto_generichash_BYTES_MIN];
    crypto_generichash(digest, sizeof digest, reinterpret_cast<const unsigned char*>(key.data()),
                       key.size(), nullptr, 0);
    std::int64_t lock = 0;
    std::memcpy(&lock, digest, sizeof lock);
    c.exec("SELECT pg_advisory_xact_lock($1)", {lock});
}

std::optional<std::string> reserveGuess(Call& call, Connection& c,
                                        std::span<const GuessRule> rules) {
    const std::int64_t now = call.services.clock.now();
    const std::int64_t windowStart = now - call.services.settings.guessWindowSeconds;
    // Locks in one order, so two guesses under the same rules never wait on each other.
    std::vector<std::string> keys;
    for (const GuessRule& r : rules)
        keys.push_back(r.kind + "\n" + r.subject);
    std::sort(keys.begin(), keys.end());
    for (const std::string& key : keys)
        serialiseOn(call.services.db, c, "guess\n" + key);
    for (const GuessRule& r : rules) {
        // Counted once the locks are held, so on Postgres no other guess under these rules can
        // slip in between count and insert.
        const Rows n = c.exec("SELECT COUNT(*) FROM attempts WHERE kind = $1 AND subject = $2 "
                              "AND at > $3",
                              {r.kind, r.subject, windowStart});
        // With a limit of 5, the fifth guess in the window finds 4 rows and passes; the sixth
        // finds 5 and is refused. Refused tries add no row, so they do not prolong the block.
        if (n.integer(0, 0) >= r.limit)
            return std::nullopt;
    }
    const std::string reservation = newReservation();
    // A separate loop, so nothing is written until every rule has passed.
    for (const GuessRule& r : rules) {
        c.exec("DELETE FROM attempts WHERE kind = $1 AND subject = $2 AND at <= $3",
               {r.kind, r.subject, windowStart});
        c.exec("INSERT INTO attempts (kind, subject, at, reservation) VALUES ($1, $2, $3, $4)",
               {r.kind, r.subject, now, reservation});
    }
    // Now and then, sweep the tries of every subject whose window has passed.
    if (randombytes_uniform(64) == 0)
        c.exec("DELETE FROM attempts WHERE at <= $1", {windowStart});
    return reservation;
}

// The reservation limits the delete to this guess's own rows; earlier failures stay counted.
void releaseGuess(Connection& c, std::span<const GuessRule> rules, const std::string& reservation) {
    for (const GuessRule& r : rules)
        c.exec("DELETE FROM attempts WHERE kind = $1 AND subject = $2 AND reservation = $3",
               {r.kind, r.subject, reservation});
}

} // namespace sabora::server
