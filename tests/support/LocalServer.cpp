/*
 * Runs small servers on loopback ports the system picks, each on a background thread that its
 * destructor ends and joins. LocalServer serves real handlers, which a test can hold at the gate,
 * while RawReplyServer handles sockets itself to send one fixed reply.
 */
#include "tests/support/LocalServer.h"

#include <stdexcept>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sabora::test {

LocalServer::LocalServer(const std::function<void(httplib::Server&, Gate&)>& routes) {
    m_server.set_tcp_nodelay(true);
    // Enough workers for the handlers a test holds at its gate plus the requests still served.
    m_server.new_task_queue = [] { return new httplib::ThreadPool(16); };
    routes(m_server, m_gate);
    // Bound before the thread starts, so address() has its port as soon as the constructor
    // returns.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    if (m_port <= 0)
        throw std::runtime_error("the test server could not bind a port");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

LocalServer::~LocalServer() {
    m_gate.open();
    m_server.stop();
    // The thread uses m_server, so it must end before the members go; destroying a joinable
    // std::thread would also end the program.
    m_thread.join();
}

std::string LocalServer::address(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

void Gate::pass() {
    std::unique_lock lock(m_mutex);
    // Both flags stay set: after open() later handlers pass straight through, and arrived()
    // remains true after the first arrival.
    m_arrived = true;
    m_changed.notify_all();
    // Waiting releases the mutex, which lets open() and arrived() take it meanwhile. The predicate
    // covers spurious wakes and a gate already opened.
    m_changed.wait(lock, [this] { return m_open; });
}

void Gate::open() {
    std::lock_guard lock(m_mutex);
    m_open = true;
    m_changed.notify_all();
}

bool Gate::arrived(std::chrono::milliseconds limit) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_arrived; });
}

RawReplyServer::RawReplyServer(std::string reply) : m_reply(std::move(reply)) {
    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed port asks the system for a free one; getsockname then writes the chosen port back
    // into the same structure.
    socklen_t size = sizeof address;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(m_listener, 1) != 0 ||
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        throw std::runtime_error("the raw test server could not listen");
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serveOne(); });
}

RawReplyServer::~RawReplyServer() {
    ::shutdown(m_listener, SHUT_RDWR); // wakes an accept that no client answered
    m_thread.join();
    ::close(m_listener);
}

std::string RawReplyServer::address() const {
    return "http://127.0.0.1:" + std::to_string(m_port) + "/";
}

void RawReplyServer::serveOne() {
    const int connection = ::accept(m_listener, nullptr, nullptr);
    if (connection < 0)
        return;
    std::string request;
    char buffer[4096];
    // Reads up to the blank line that ends the headers and does not wait for a body. Searching the
    // whole text finds that mark even when it is split between two reads.
    while (request.find("\r\n\r\n") == std::string::npos) {
        const auto got = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the client closed its side, a negative value an error; either way the reply
        // is still attempted.
        if (got <= 0)
            break;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    ::send(connection, m_reply.data(), m_reply.size(), MSG_NOSIGNAL);
    ::close(connection);
}

int closedPort() {
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(socket, reinterpret_cast<sockaddr*>(&address), size);
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &size);
    ::close(socket); // bound but never listening, and now closed: connections are refused
    return ntohs(address.sin_port);
}

} // namespace sabora::test
