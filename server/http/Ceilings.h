#pragma once
// Open connections in all and per client, and the bytes of unread replies per client. A client
// is counted by its IPv4 address, or by the /64 of its IPv6 one (what one customer is given),
// so one network cannot pass for many clients.
// At a ceiling the oldest idle connection under it (kept alive, no request in progress) is
// closed to make room; only when none is idle is the new client turned away, at once. Each
// admitted connection holds an Admission, which gives its place back when the connection ends.
// Going idle and busy, which every request does twice, takes no lock: only admitting, ending
// and closing to make room do.
#include "server/http/Observed.h"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <atomic>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace sabora::server {

class Admission;

class Ceilings {
public:
    using Key = std::array<unsigned char, 16>;
    // heldPerAddress: the bytes of replies one client may leave unread at once.
    Ceilings(std::size_t total, std::size_t perAddress, std::size_t heldPerAddress);

    // The accepted socket's place under the ceilings; nothing when it is past one with no idle
    // connection to close, and then the client has heard that the server is busy (on plain
    // HTTP; a TLS client just sees the close), the socket is closed, and the refusal is told
    // to the observer.
    std::optional<Admission> admit(boost::asio::ip::tcp::socket& socket, bool tls,
                                   const HttpObserver& observer = {});

    // The client an address counts as: an IPv4 address, or an IPv6 address's /64.
    static Key keyOf(const boost::asio::ip::address& a);

    // Connections admitted and not yet ended (for the metrics).
    std::size_t open();

private:
    friend class Admission;
    struct Place; // one admitted connection
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    struct Client {
        std::size_t open = 0;
        std::size_t held = 0;
        std::list<Place*> places; // counted and not yet closed to make room
    };

    std::shared_ptr<Place> admit(const Key& k, std::string peer, boost::asio::any_io_executor loop);
    void closeToMakeRoom(std::list<Place*>& places);
    void release(Place& p);
    void setIdle(Place& p, boost::asio::ip::tcp::socket& socket);
    bool setBusy(Place& p);
    bool hold(Place& p, std::size_t bytes);

    const std::size_t m_total;
    const std::size_t m_perAddress;
    const std::size_t m_heldPerAddress;
    std::size_t m_open = 0;
    std::list<Place*> m_places; // every client's
    std::unordered_map<Key, Client, KeyHash> m_clients;
    std::mutex m_mutex;
};

// A connection's place under the ceilings, given back when the connection ends. Used on the
// connection's own loop only.
class Admission {
public:
    Admission(Ceilings& c, std::shared_ptr<Ceilings::Place> place);
    Admission(Admission&& o) noexcept = default;
    Admission& operator=(Admission&&) = delete;
    ~Admission();

    // The client's IP address, as text.
    const std::string& peer() const;
    // Waiting for a request, the connection may be closed to make room (its socket's
    // operations are cancelled, on its loop).
    void idle(boost::asio::ip::tcp::socket& socket);
    // A request has come; false when the connection was closed to make room meanwhile.
    bool busy();
    // The bytes of a reply the client has not read yet, in place of those held before; false
    // (and nothing held) when they would take the client past its share.
    bool hold(std::size_t bytes);

private:
    Ceilings* m_ceilings;
    std::shared_ptr<Ceilings::Place> m_place;
};

} // namespace sabora::server
