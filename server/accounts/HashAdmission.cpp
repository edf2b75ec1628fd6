/*
 * Bounds how much password hashing may be under way or queued, per client address and in all.
 * admitPasswordWork builds the limits from the settings and asks enter for a ticket; the ticket's
 * destructor calls leave, which frees the place. One mutex guards the map and both counters, and
 * the HashAdmission has to outlive its tickets, which point back to it.
 */
#include "server/accounts/HashAdmission.h"

#include "server/accounts/Passwords.h"
#include "server/common/Refusal.h"
#include "server/store/Db.h"
#include "wire/Endpoints.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace sabora::server {
namespace {

constexpr std::int64_t kMinute = 60;
// Every this many entries, addresses with nothing counted any more are forgotten.
constexpr unsigned kSweepEvery = 1024;

} // namespace

std::string addressKey(std::string_view address) {
    std::string text(address.substr(0, address.find('%'))); // no zone
    if (text.size() > 2 && text.front() == '[' && text.back() == ']')
        text = text.substr(1, text.size() - 2);
    unsigned char bytes[16];
    if (text.find(':') == std::string::npos || inet_pton(AF_INET6, text.c_str(), bytes) != 1)
        return std::string(address);
    // An IPv4-mapped address is these twelve bytes followed by the four of the IPv4 address, so
    // one client gets the same key whichever way its address is written.
    static constexpr unsigned char kMapped[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    char out[INET6_ADDRSTRLEN];
    if (std::memcmp(bytes, kMapped, sizeof kMapped) == 0)
        return inet_ntop(AF_INET, bytes + 12, out, sizeof out) ? out : std::string(address);
    // The last eight bytes pick a host within the /64; clearing them gives all its hosts one key.
    std::fill(bytes + 8, bytes + 16, 0);
    if (!inet_ntop(AF_INET6, bytes, out, sizeof out))
        return std::string(address);
    return std::string(out) + "/64";
}

// The source loses its owner, so its destructor gives nothing back and the place is freed once.
HashAdmission::Ticket::Ticket(Ticket&& o) noexcept
    : m_owner(std::exchange(o.m_owner, nullptr)), m_key(std::move(o.m_key)) {}

// The place already held is given back before the other is taken over; without the self check, a
// ticket assigned to itself would lose its place.
HashAdmission::Ticket& HashAdmission::Ticket::operator=(Ticket&& o) noexcept {
    if (this != &o) {
        if (m_owner)
            m_owner->leave(m_key);
        m_owner = std::exchange(o.m_owner, nullptr);
        m_key = std::move(o.m_key);
    }
    return *this;
}

HashAdmission::Ticket::~Ticket() {
    if (m_owner)
        m_owner->leave(m_key);
}

HashAdmission::Ticket HashAdmission::enter(std::string_view address, std::int64_t now,
                                           const Limits& limits) {
    std::string key = addressKey(address);
    const std::lock_guard lock(m_mutex);
    if (++m_entries % kSweepEvery == 0)
        sweep(now);
    // Tested before the map is touched, so a full server adds no entry for the addresses it turns
    // away.
    if (m_inFlight >= limits.inFlight)
        return {};
    PerAddress& a = m_addresses[key];
    // Times are appended as they come, so the oldest is in front. At time 100 an admission at 40
    // is dropped and one at 41 still counts.
    while (!a.admittedAt.empty() && a.admittedAt.front() <= now - kMinute)
        a.admittedAt.pop_front();
    if (a.inFlight >= limits.perAddressInFlight ||
        static_cast<int>(a.admittedAt.size()) >= limits.perAddressPerMinute) {
        // The lookup above may have just created this entry; an empty one is not left behind.
        if (a.inFlight == 0 && a.admittedAt.empty())
            m_addresses.erase(key);
        return {};
    }
    ++a.inFlight;
    a.admittedAt.push_back(now);
    ++m_inFlight;
    return Ticket(this, std::move(key));
}

int HashAdmission::inFlight() const {
    const std::lock_guard lock(m_mutex);
    return m_inFlight;
}

// The admission time stays in the entry: finishing early frees the place in flight but not the one
// in the minute's count.
void HashAdmission::leave(const std::string& key) {
    const std::lock_guard lock(m_mutex);
    --m_inFlight;
    if (auto it = m_addresses.find(key); it != m_addresses.end())
        --it->second.inFlight;
}

// The caller holds m_mutex. Entries with work in flight are kept, so leave still finds them.
void HashAdmission::sweep(std::int64_t now) {
    for (auto it = m_addresses.begin(); it != m_addresses.end();) {
        auto& times = it->second.admittedAt;
        while (!times.empty() && times.front() <= now - kMinute)
            times.pop_front();
        if (it->second.inFlight == 0 && times.empty())
            it = m_addresses.erase(it);
        else
            ++it;
    }
}

HashAdmission::Ticket admitPasswordWork(Call& call) {
    // Password work never runs on an event loop; a try there is run again elsewhere, and
    // counting it here would count it twice.
    if (Db::onLoop())
        throw MovesToWorker{true};
    const Settings& s = call.services.settings;
    Passwords& passwords = call.services.passwords;
    // With 4 slots and 16 waiting places, 20 are admitted in all; a negative waiting setting
    // counts as 0.
    const HashAdmission::Limits limits{s.hashPerAddressInFlight, s.hashPerAddressPerMinute,
                                       static_cast<int>(passwords.slots()) +
                                           std::max(0, s.hashWaiting)};
    HashAdmission::Ticket ticket =
        passwords.admission().enter(call.clientAddress, call.services.clock.now(), limits);
    if (!ticket)
        throw Refusal(503, std::string(wire::reply::ServerBusy));
    return ticket;
}

} // namespace sabora::server
