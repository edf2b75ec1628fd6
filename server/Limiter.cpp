/*
 * Counts wrong guesses per kind and subject in the attempts table, over a sliding window that ends
 * now. A guess counts only once recordWrongGuess has inserted it; the check itself writes nothing.
 */
#include "server/Limiter.h"

#include <sodium.h>

namespace sabora::server {

bool guessingBlocked(Call& call, Connection& c, std::string_view kind, std::string_view subject) {
    const auto& s = call.services.settings;
    const Rows r = c.exec("SELECT COUNT(*) FROM attempts WHERE kind = $1 AND subject = $2 "
                          "AND at > $3",
                          {std::string(kind), std::string(subject),
                           call.services.clock.now() - s.guessWindowSeconds});
    return r.integer(0, 0) >= s.guessLimit;
}

void recordWrongGuess(Call& call, Connection& c, std::string_view kind, std::string_view subject) {
    const std::int64_t now = call.services.clock.now();
    // The cut-off mirrors the count's: with a window of 900 at time 1000, a row at 100 is deleted
    // and no longer counted, while one at 101 stays.
    c.exec(
        "DELETE FROM attempts WHERE kind = $1 AND subject = $2 AND at <= $3",
        {std::string(kind), std::string(subject), now - call.services.settings.guessWindowSeconds});
    c.exec("INSERT INTO attempts (kind, subject, at) VALUES ($1, $2, $3)",
           {std::string(kind), std::string(subject), now});
    // Now and then, sweep the tries of every subject whose window has passed.
    if (randombytes_uniform(64) == 0)
        c.exec("DELETE FROM attempts WHERE at <= $1",
               {now - call.services.settings.guessWindowSeconds});
}

} // namespace sabora::server
