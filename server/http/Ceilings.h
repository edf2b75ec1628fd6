#pragma once
// Open connections in all and per client address; a client past either ceiling is turned away
// at once. Each admitted connection holds an Admission, which gives its place back when the
// connection ends.
#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <array>
#include <cstddef>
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
    Ceilings(std::size_t total, std::size_t perAddress);

    // The accepted socket's place under the ceilings; nothing when it is past one, and then
    // the client has heard that the server is busy (on plain HTTP; a TLS client just sees the
    // close) and the socket is closed.
    std::optional<Admission> admit(boost::asio::ip::tcp::socket& socket, bool tls);

    static Key keyOf(const boost::asio::ip::address& a);

private:
    friend class Admission;
    struct KeyHash {
        std::size_t operator()(const Key& k) const;
    };
    bool admit(const Key& k);
    void release(const Key& k);

    std::size_t m_total;
    std::size_t m_perAddress;
    std::size_t m_open = 0;
    std::unordered_map<Key, std::size_t, KeyHash> m_byAddress;
    std::mutex m_mutex;
};

// A connection's place under the ceilings, given back when the connection ends.
class Admission {
public:
    Admission(Ceilings& c, const Ceilings::Key& k, std::string peer)
        : m_ceilings(&c), m_key(k), m_peer(std::move(peer)) {}
    Admission(Admission&& o) noexcept;
    Admission& operator=(Admission&&) = delete;
    ~Admission();

    // The client's IP address, as text.
    const std::string& peer() const { return m_peer; }

private:
    Ceilings* m_ceilings;
    Ceilings::Key m_key;
    std::string m_peer;
};

} // namespace sabora::server
