#pragma once
// Password work admitted before it queues. Each check costs a full hash whatever the name (an
// unknown one too, so timing tells nothing), and the guessing limits count per name, so a
// flood of new names from one client would fill the hashing queue and hold everyone else's
// login behind it. Here each client address (an IPv6 one by its /64) may have only a few checks
// in flight and a bounded number a minute, and the server only a bounded number waiting for a
// slot in all; past any of them the request is refused at once, before it waits for anything.
// The counts are this process's: they guard this process's hashing.
#include "server/common/Call.h"

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sabora::server {

// The key a client address is counted under: an IPv4 address as it is (an IPv4-mapped IPv6
// one as its IPv4 address), an IPv6 one as its /64, anything else as sent.
std::string addressKey(std::string_view address);

class HashAdmission {
public:
    struct Limits {
        int perAddressInFlight;
        int perAddressPerMinute;
        int inFlight; // admitted in all: the hashing slots and the waiting places
    };

    // A place taken, given back when it goes. An empty one was refused.
    class Ticket {
    public:
        Ticket() = default;
        Ticket(Ticket&& o) noexcept;
        Ticket& operator=(Ticket&& o) noexcept;
        Ticket(const Ticket&) = delete;
        Ticket& operator=(const Ticket&) = delete;
        ~Ticket();
        explicit operator bool() const { return m_owner != nullptr; }

    private:
        friend class HashAdmission;
        Ticket(HashAdmission* owner, std::string key) : m_owner(owner), m_key(std::move(key)) {}
        HashAdmission* m_owner = nullptr;
        std::string m_key;
    };

    // A place for one piece of password work from that address at that time (in seconds), or
    // an empty ticket when a limit is reached; a refused try is not counted.
    Ticket enter(std::string_view address, std::int64_t now, const Limits& limits);

    // Admitted and not yet gone, in all; for tests.
    int inFlight() const;

private:
    struct PerAddress {
        int inFlight = 0;
        std::deque<std::int64_t> admittedAt; // within the last minute
    };
    void leave(const std::string& key);
    void sweep(std::int64_t now);

    mutable std::mutex m_mutex;
    std::unordered_map<std::string, PerAddress> m_addresses;
    int m_inFlight = 0;
    unsigned m_entries = 0;
};

// The door of every endpoint that hashes: a place for this call's password work, held until
// the returned ticket goes. Refuses with a 503 "Server busy, try again." when the client's
// address or the server is past its bound.
HashAdmission::Ticket admitPasswordWork(Call& call);

} // namespace sabora::server
