// Argon2id hashing, in this process and in helper processes: the same verdicts either way.
#include "server/accounts/Passwords.h"
#include "server/accounts/HashWorkers.h"

#include <gtest/gtest.h>

#include <csignal>

namespace sabora::server {
namespace {

// Both the in-process and the helper-process test run these same checks, so a verdict that
// differed between the two would fail one of them. An empty or malformed stored string must give a
// plain false, since an exception would fail the test as well.
void expectSoundHashing(Passwords& p) {
    const std::string stored = p.hash("student123");
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_TRUE(p.verify(stored, "student123"));
    EXPECT_FALSE(p.verify(stored, "student124"));
    EXPECT_FALSE(p.verify(stored, ""));
    EXPECT_FALSE(p.verify("", "student123"));
    EXPECT_FALSE(p.verify("not a hash", "student123"));
    EXPECT_NE(p.hash("student123"), stored) << "every hash has its own salt";
}

TEST(PasswordsTest, HashesAndVerifiesInProcess) {
    Passwords p(HashCost::minimum(), 2);
    expectSoundHashing(p);
}

TEST(PasswordsTest, HashesAndVerifiesInHelperProcesses) {
    Passwords p(HashCost::minimum(), std::make_unique<HashWorkers>(2));
    expectSoundHashing(p);
}

TEST(PasswordsTest, HashingGoesOnWhenTheHelpersAreKilled) {
    auto helpers = std::make_unique<HashWorkers>(2);
    // Taken before the move below, which leaves the helpers pointer null.
    const auto pids = helpers->pids();
    Passwords p(HashCost::minimum(), std::move(helpers));
    const std::string stored = p.hash("student123");
    for (pid_t pid : pids)
        kill(pid, SIGKILL);
    // The stored hash dates from before the kill; the last check also makes a new one after it, so
    // hashing and verifying are both exercised.
    EXPECT_TRUE(p.verify(stored, "student123"));
    EXPECT_FALSE(p.verify(stored, "wrong123"));
    EXPECT_TRUE(p.verify(p.hash("again123"), "again123"));
}

} // namespace
} // namespace sabora::server
