#pragma once
// Guessing limits kept in the store: failed logins and recoveries per user name and client
// address with a higher ceiling per user name, wrong linking codes per student. A guess is
// counted before it is checked, so guesses sent at once cannot slip past the limit; one that
// proves right gives its place back.
#include "server/common/Call.h"
#include "server/store/Db.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

// One count a guess falls under: at most limit guesses of that kind at that subject within
// the window.
struct GuessRule {
    std::string kind;
    std::string subject;
    int limit;
};

// The rules of a login or a recovery: per user name and client address, and the ceiling per
// user name.
std::vector<GuessRule> accountGuessRules(const Call& call, std::string_view kind,
                                         std::string_view userKey);

// Counts the guess under every rule, inside the caller's transaction; nullopt (and nothing
// counted) when any rule's limit is reached. Else the reservation, which stays counted as a
// failure unless released.
std::optional<std::string> reserveGuess(Call& call, Connection& c,
                                        std::span<const GuessRule> rules);

// Gives the places of a guess that proved right back.
void releaseGuess(Connection& c, std::span<const GuessRule> rules, const std::string& reservation);

// Takes turns with every other process at one key, until the caller's transaction ends; on
// SQLite, whose writers already take turns, it does nothing.
void serialiseOn(Db& db, Connection& c, std::string_view key);

} // namespace sabora::server
