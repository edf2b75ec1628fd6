/*
 * Hashes and verifies secrets with Argon2id, in the helper processes if there are any and
 * otherwise in this process behind a semaphore. A call that finds the helpers gone falls through
 * to the in-process path, so callers see no difference. Verification reads the cost from the
 * stored hash, while m_cost applies to new ones.
 */
#include "server/accounts/Passwords.h"

#include "server/accounts/HashWorkers.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace sabora::server {
namespace {

// Blocks until a slot is free and gives it back on every way out of the scope, a throw included.
class Slot {
public:
    explicit Slot(std::counting_semaphore<1024>& s) : m_s(s) { m_s.acquire(); }
    ~Slot() { m_s.release(); }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

private:
    std::counting_semaphore<1024>& m_s;
};

// Counts a hash or a verification from its call to its end.
class InProgress {
public:
    explicit InProgress(std::atomic<std::uint32_t>& n) : m_n(n) { ++m_n; }
    ~InProgress() { --m_n; }
    InProgress(const InProgress&) = delete;
    InProgress& operator=(const InProgress&) = delete;

private:
    std::atomic<std::uint32_t>& m_n;
};

} // namespace

HashCost HashCost::interactive() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

HashCost HashCost::minimum() {
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

// At least one slot, since with none the first hash would wait forever, and at most 1024, the
// semaphore's maximum.
Passwords::Passwords(HashCost cost, std::ptrdiff_t concurrency)
    : m_cost(cost),
      m_slotCount(static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(concurrency, 1, 1024))),
      m_slots(static_cast<std::ptrdiff_t>(m_slotCount)) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not start");
}

// The size is read before helpers is moved from, because m_helpers is declared last and so
// initialised last.
Passwords::Passwords(HashCost cost, std::unique_ptr<HashWorkers> helpers)
    : m_cost(cost), m_slotCount(std::max<std::size_t>(1, helpers->size())),
      m_slots(static_cast<std::ptrdiff_t>(m_slotCount)), m_helpers(std::move(helpers)) {}

// Defined here because the header knows HashWorkers by name alone, and deleting one needs its full
// type.
Passwords::~Passwords() = default;

std::string Passwords::hash(std::string_view secret) {
    ++m_runs;
    const InProgress counted(m_inProgress);
    if (m_helpers) {
        try {
            return m_helpers->hash(secret, m_cost);
        } catch (const HashWorkers::Gone&) {
            // Logins go on without the helpers, in this process.
        }
    }
    char out[crypto_pwhash_STRBYTES];
    // Taken on this path alone; in the other, the number of idle helpers is the bound.
    Slot slot(m_slots);
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), m_cost.opsLimit, m_cost.memLimit,
                              crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("out of memory while hashing a password");
    return out;
}

bool Passwords::verify(std::string_view storedHash, std::string_view secret) {
    // A hash of such a length cannot come from libsodium, so it is refused before it counts as a
    // run.
    if (storedHash.empty() || storedHash.size() >= crypto_pwhash_STRBYTES)
        return false;
    ++m_runs;
    const InProgress counted(m_inProgress);
    if (m_helpers) {
        try {
            return m_helpers->verify(storedHash, secret);
        } catch (const HashWorkers::Gone&) {
            // Logins go on without the helpers, in this process.
        }
    }
    // libsodium expects a terminating zero, which a string_view does not promise.
    const std::string stored(storedHash);
    Slot slot(m_slots);
    return crypto_pwhash_str_verify(stored.c_str(), secret.data(), secret.size()) == 0;
}

// Concurrent first callers wait for the one that makes the hash. If that throws, the flag stays
// unset and the next call tries again.
const std::string& Passwords::dummyHash() {
    std::call_once(m_dummyMade, [this] {
        unsigned char secret[32];
        randombytes_buf(secret, sizeof secret);
        m_dummy = hash(std::string_view(reinterpret_cast<const char*>(secret), sizeof secret));
        --m_runs; // made once, not a cost of any request
    });
    return m_dummy;
}

} // namespace sabora::server
