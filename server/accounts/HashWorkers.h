#pragma once
// Password hashing in helper processes. Each Argon2id call maps, fills and unmaps tens of MiB,
// and while it does, every thread of its process waits on the memory map; in helpers it
// cannot stall the server's workers. The helpers are started before any thread exists.
#include "server/accounts/Passwords.h"

#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace sabora::server {

class HashWorkers {
public:
    explicit HashWorkers(int count);
    ~HashWorkers();
    HashWorkers(const HashWorkers&) = delete;
    HashWorkers& operator=(const HashWorkers&) = delete;

    // Thrown when no helper is left (one killed from outside, say): the caller hashes itself.
    struct Gone : std::runtime_error {
        Gone() : std::runtime_error("no hashing helper is left") {}
    };

    std::string hash(std::string_view secret, HashCost cost);
    bool verify(std::string_view storedHash, std::string_view secret);
    std::size_t size() const { return m_helpers.size(); }
    std::vector<pid_t> pids() const;

private:
    struct Helper {
        pid_t pid;
        int socket;
    };
    std::string ask(const std::string& request);

    std::vector<Helper> m_helpers;
    std::vector<int> m_idle;
    std::size_t m_live = 0;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

} // namespace sabora::server
