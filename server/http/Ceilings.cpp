/*
 * Keeps the counts of connections and unread bytes under one mutex, and chooses idle connections
 * to close when a ceiling is reached. Each Admission owns a Place, to which the lists hold bare
 * pointers, taken out before the Place is destroyed. A Place moves between Busy and Idle by atomic
 * exchange without the mutex; the step to Closing is made with it held, and whichever exchange
 * comes first settles whether the request or the closing wins. A Place leaves the counts once, on
 * Closing or else in release. The Ceilings must outlive its Admissions.
 */
#include "server/http/Ceilings.h"

#include <boost/asio/post.hpp>

#include <algorithm>
#include <functional>
#include <sys/socket.h>
#include <utility>

namespace sabora::server {
namespace {

namespace ip = boost::asio::ip;
using boost::system::error_code;

// The send neither blocks nor raises SIGPIPE, and its result is dropped, so a slow or vanished
// client cannot hold up the caller. The body's 12 bytes must agree with Content-Length and with
// the size admit tells the observer.
void turnAway(ip::tcp::socket& socket, bool tls) {
    static constexpr std::string_view kBusy = "HTTP/1.1 503 Service Unavailable\r\n"
                                              "Content-Type: text/plain; charset=utf-8\r\n"
                                              "Content-Length: 12\r\n"
                                              "Connection: close\r\n\r\n"
                                              "Server busy.";
    if (!tls)
        static_cast<void>(::send(socket.native_handle(), kBusy.data(), kBusy.size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL));
    error_code ec;
    socket.shutdown(ip::tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

} // namespace

// Shared ownership lets the cancel posted by closeToMakeRoom hold a weak pointer, which finds
// nothing if the connection has ended first.
struct Ceilings::Place : std::enable_shared_from_this<Place> {
    enum State { Busy, Idle, Closing }; // Closing: closed to make room, and no longer counted
    Place(const Key& k, std::string p, boost::asio::any_io_executor l)
        : key(k), peer(std::move(p)), loop(std::move(l)) {}
    const Key key;
    const std::string peer;
    const boost::asio::any_io_executor loop;
    // Set on the connection's loop, read by whoever closes it to make room.
    std::atomic<State> state = Busy;
    std::atomic<std::int64_t> idleSince = 0; // steady clock ticks
    // Guarded by the ceilings' mutex:
    std::list<Place*>::iterator inAll, inClient; // while counted
    std::size_t held = 0;
    // Touched on the connection's loop only: the socket to cancel while idle.
    ip::tcp::socket* socket = nullptr;
};

Ceilings::Ceilings(std::size_t total, std::size_t perAddress, std::size_t heldPerAddress)
    : m_total(total), m_perAddress(perAddress), m_heldPerAddress(heldPerAddress) {}

std::optional<Admission> Ceilings::admit(ip::tcp::socket& socket, bool tls,
                                         const HttpObserver& observer) {
    error_code ec;
    const ip::tcp::endpoint peer = socket.remote_endpoint(ec);
    // A client already gone has no remote endpoint; it is dropped without a reply or a word to the
    // observer.
    if (ec || !socket.is_open())
        return std::nullopt;
    std::shared_ptr<Place> place =
        admit(keyOf(peer.address()), peer.address().to_string(), socket.get_executor());
    if (!place) {
        turnAway(socket, tls);
        tell(observer, {}, {}, peer.address().to_string(), 503, 12,
             std::chrono::steady_clock::now());
        return std::nullopt;
    }
    return std::optional<Admission>(std::in_place, *this, std::move(place));
}

std::size_t Ceilings::open() {
    std::lock_guard lock(m_mutex);
    return m_open;
}

// 2001:db8:1:2::5 and 2001:db8:1:2::9 give one key, as their last 8 bytes are cleared. A mapped
// IPv4 address keeps all 16, or every IPv4 client would share a key.
Ceilings::Key Ceilings::keyOf(const ip::address& a) {
    if (a.is_v4())
        return ip::make_address_v6(ip::v4_mapped, a.to_v4()).to_bytes();
    Key k = a.to_v6().to_bytes();
    if (!a.to_v6().is_v4_mapped())
        std::fill(k.begin() + 8, k.end(), 0);
    return k;
}

std::shared_ptr<Ceilings::Place> Ceilings::admit(const Key& k, std::string peer,
                                                 boost::asio::any_io_executor loop) {
    std::lock_guard lock(m_mutex);
    // This creates the entry for a new client, which is why a refusal below has to erase it again.
    Client& mine = m_clients[k];
    // The client's own ceiling goes first, since closing one of its connections also lowers the
    // total. With 10 of 10 for the client and 100 of 100 in all, one closing leaves 9 and 99, and
    // the second test closes nothing more.
    if (mine.open >= m_perAddress)
        closeToMakeRoom(mine.places);
    if (m_open >= m_total)
        closeToMakeRoom(m_places);
    if (m_open >= m_total || mine.open >= m_perAddress) {
        if (mine.open == 0 && mine.places.empty())
            m_clients.erase(k);
        return nullptr;
    }
    ++mine.open;
    ++m_open;
    auto place = std::make_shared<Place>(k, std::move(peer), std::move(loop));
    // List iterators stay valid while other places come and go, so each place can later be taken
    // out without a search.
    place->inAll = m_places.insert(m_places.end(), place.get());
    place->inClient = mine.places.insert(mine.places.end(), place.get());
    return place;
}

// With the lock held: takes the connection of the list idle the longest out of the count and
// has its loop cancel what it waits for, which ends it. A connection going busy meanwhile is
// passed over.
void Ceilings::closeToMakeRoom(std::list<Place*>& places) {
    for (;;) {
        Place* oldest = nullptr;
        for (Place* p : places)
            if (p->state.load(std::memory_order_acquire) == Place::Idle &&
                (!oldest || p->idleSince.load(std::memory_order_relaxed) <
                                oldest->idleSince.load(std::memory_order_relaxed)))
                oldest = p;
        if (!oldest)
            return;
        Place::State idle = Place::Idle;
        // Once this succeeds, setBusy returns false for the place. If it fails the state has
        // changed since the scan, so the scan starts over.
        if (!oldest->state.compare_exchange_strong(idle, Place::Closing))
            continue; // a request came to it just now
        Place& p = *oldest;
        Client& owner = m_clients[p.key];
        m_places.erase(p.inAll);
        owner.places.erase(p.inClient);
        --m_open;
        --owner.open; // erased once the admission being made has counted itself in, or by release
        owner.held -= p.held;
        // The socket may be touched on its own loop only, so the cancel is posted there. The place
        // itself cannot vanish during this function: its Admission must get the mutex in release
        // before letting go of it.
        boost::asio::post(p.loop, [weak = p.weak_from_this()] {
            if (const auto place = weak.lock(); place && place->socket) {
                error_code ec;
                place->socket->cancel(ec);
            }
        });
        return;
    }
}

void Ceilings::release(Place& p) {
    std::lock_guard lock(m_mutex);
    auto it = m_clients.find(p.key);
    // A place that is not Closing is still counted, so its client's entry must exist. For a
    // Closing one the counts were already lowered and the entry may be gone, hence the test for
    // end below.
    if (p.state.load() != Place::Closing) {
        m_places.erase(p.inAll);
        it->second.places.erase(p.inClient);
        --m_open;
        --it->second.open;
        it->second.held -= p.held;
    }
    if (it != m_clients.end() && it->second.open == 0 && it->second.places.empty())
        m_clients.erase(it);
}

void Ceilings::setIdle(Place& p, ip::tcp::socket& socket) {
    p.socket = &socket;
    p.idleSince.store(std::chrono::steady_clock::now().time_since_epoch().count(),
                      std::memory_order_relaxed);
    Place::State busy = Place::Busy;
    // The release order publishes idleSince, stored just before: whoever sees Idle with an
    // acquiring load also sees the new time.
    p.state.compare_exchange_strong(busy, Place::Idle, std::memory_order_release);
}

bool Ceilings::setBusy(Place& p) {
    // Cleared first, so that a cancel still queued on the loop finds no socket to act on.
    p.socket = nullptr;
    Place::State idle = Place::Idle;
    if (p.state.compare_exchange_strong(idle, Place::Busy, std::memory_order_acq_rel))
        return true;
    // The failed exchange has put the actual state into idle: Busy counts as success, Closing does
    // not.
    return idle != Place::Closing;
}

bool Ceilings::hold(Place& p, std::size_t bytes) {
    std::lock_guard lock(m_mutex);
    // Closing already took this place's bytes off its client, so nothing more may be recorded for
    // it.
    if (p.state.load() == Place::Closing)
        return bytes == 0;
    Client& mine = m_clients[p.key];
    // With a share of 1000 and 700 held, 200 of them by this place, others is 500. A reply of 400
    // fits at 900; one of 600 does not, and the client is left with 500.
    const std::size_t others = mine.held - p.held;
    // One reply is always let through, whatever its size, so no reply is too large to send.
    const bool fits = bytes == 0 || others == 0 || others + bytes <= m_heldPerAddress;
    p.held = fits ? bytes : 0;
    mine.held = others + p.held;
    return fits;
}

std::size_t Ceilings::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

Admission::Admission(Ceilings& c, std::shared_ptr<Ceilings::Place> place)
    : m_ceilings(&c), m_place(std::move(place)) {}

// A moved-from Admission has a null m_place, so the place is released once. The other methods read
// m_place unchecked and must not be called on one.
Admission::~Admission() {
    if (m_place)
        m_ceilings->release(*m_place);
}

const std::string& Admission::peer() const {
    return m_place->peer;
}

void Admission::idle(ip::tcp::socket& socket) {
    m_ceilings->setIdle(*m_place, socket);
}

bool Admission::busy() {
    return m_ceilings->setBusy(*m_place);
}

bool Admission::hold(std::size_t bytes) {
    return m_ceilings->hold(*m_place, bytes);
}

} // namespace sabora::server
