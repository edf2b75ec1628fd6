#pragma once
// Argon2id hashes of passwords and security answers. Hashing costs tens of milliseconds and
// tens of MiB, so only a bounded number run at once and other requests are never starved.
#include "server/accounts/HashAdmission.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <semaphore>
#include <string>
#include <string_view>

namespace sabora::server {

struct HashCost {
    unsigned long long opsLimit;
    std::size_t memLimit;

    // libsodium's interactive limits: the production setting.
    static HashCost interactive();
    // The smallest cost libsodium allows; for tests only (the --hash-cost min setting).
    static HashCost minimum();
};

class HashWorkers;

class Passwords {
public:
    // Hashes in this process, at most concurrency at once.
    Passwords(HashCost cost, std::ptrdiff_t concurrency);
    // Hashes in helper processes (at most that many at once); to be made before any thread.
    Passwords(HashCost cost, std::unique_ptr<HashWorkers> helpers);
    ~Passwords();

    std::string hash(std::string_view secret);
    bool verify(std::string_view storedHash, std::string_view secret);

    // A hash of a secret no one knows, at this cost: checked where there is no stored hash
    // (an unknown user name, a recovery with a wrong field), so that answer costs as long as
    // a wrong password and timing tells nothing.
    const std::string& dummyHash();

    // Hashes that run at once: the helpers, or the in-process slots.
    std::size_t slots() const { return m_slotCount; }
    // Who may queue for them (HashAdmission.h).
    HashAdmission& admission() { return m_admission; }

    // Hashes and verifications run so far; for tests that two paths cost alike.
    std::uint64_t runs() const { return m_runs.load(); }
    // Hashes and verifications waiting for a hashing slot or running now (for the metrics).
    std::uint32_t inProgress() const { return m_inProgress.load(std::memory_order_relaxed); }

private:
    HashCost m_cost;
    std::once_flag m_dummyMade;
    std::string m_dummy;
    std::atomic<std::uint64_t> m_runs{0};
    std::atomic<std::uint32_t> m_inProgress{0};
    std::size_t m_slotCount;
    std::counting_semaphore<1024> m_slots;
    HashAdmission m_admission;
    std::unique_ptr<HashWorkers> m_helpers;
};

} // namespace sabora::server
