#include "server/http/Ceilings.h"

#include <functional>
#include <sys/socket.h>
#include <utility>

namespace sabora::server {
namespace {

namespace ip = boost::asio::ip;
using boost::system::error_code;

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

Ceilings::Ceilings(std::size_t total, std::size_t perAddress)
    : m_total(total), m_perAddress(perAddress) {}

std::optional<Admission> Ceilings::admit(ip::tcp::socket& socket, bool tls) {
    error_code ec;
    const ip::tcp::endpoint peer = socket.remote_endpoint(ec);
    if (ec || !socket.is_open())
        return std::nullopt;
    const Key key = keyOf(peer.address());
    if (!admit(key)) {
        turnAway(socket, tls);
        return std::nullopt;
    }
    socket.set_option(ip::tcp::no_delay(true), ec);
    return std::optional<Admission>(std::in_place, *this, key, peer.address().to_string());
}

Ceilings::Key Ceilings::keyOf(const ip::address& a) {
    return (a.is_v4() ? ip::make_address_v6(ip::v4_mapped, a.to_v4()) : a.to_v6()).to_bytes();
}

bool Ceilings::admit(const Key& k) {
    std::lock_guard lock(m_mutex);
    std::size_t& mine = m_byAddress[k];
    if (m_open >= m_total || mine >= m_perAddress) {
        if (mine == 0)
            m_byAddress.erase(k);
        return false;
    }
    ++mine;
    ++m_open;
    return true;
}

void Ceilings::release(const Key& k) {
    std::lock_guard lock(m_mutex);
    --m_open;
    if (auto it = m_byAddress.find(k); it != m_byAddress.end() && --it->second == 0)
        m_byAddress.erase(it);
}

std::size_t Ceilings::KeyHash::operator()(const Key& k) const {
    return std::hash<std::string_view>()(
        std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
}

Admission::Admission(Admission&& o) noexcept
    : m_ceilings(std::exchange(o.m_ceilings, nullptr)), m_key(o.m_key),
      m_peer(std::move(o.m_peer)) {}

Admission::~Admission() {
    if (m_ceilings)
        m_ceilings->release(m_key);
}

} // namespace sabora::server
