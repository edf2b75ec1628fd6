/*
 * Opens one blocking TCP socket on the loopback interface and cuts HTTP replies out of a byte
 * buffer. The waiting calls turn their limit into a single deadline and loop over readSome, which
 * reads the socket, appends to m_in and notes the end of the stream in m_closed. replies removes
 * whole messages from the front of m_in, while received and closedWithin leave what they read
 * there for a later call to replies.
 */
#include "RawClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string_view>
#include <utility>

namespace sabora::test {
namespace {

// A colon in the text selects IPv6, anything else IPv4. Port 0, as used for the local end, lets
// bind pick a free port.
sockaddr_storage loopback(const char* address, int port) {
    sockaddr_storage a{};
    if (std::string_view(address).find(':') != std::string_view::npos) {
        auto& six = reinterpret_cast<sockaddr_in6&>(a);
        six.sin6_family = AF_INET6;
        six.sin6_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET6, address, &six.sin6_addr);
    } else {
        auto& four = reinterpret_cast<sockaddr_in&>(a);
        four.sin_family = AF_INET;
        four.sin_port = htons(static_cast<std::uint16_t>(port));
        inet_pton(AF_INET, address, &four.sin_addr);
    }
    return a;
}

socklen_t lengthOf(const sockaddr_storage& a) {
    return a.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// The length of a reply's body from its Content-Length; 0 when it has none, and for a 304,
// whose Content-Length (if any) is that of the 200 it stands for.
std::size_t bodyLength(const std::string& head) {
    // "HTTP/1.1" fills offsets 0 to 7, so the status code and the spaces around it start at offset
    // 8.
    if (head.compare(8, 5, " 304 ") == 0)
        return 0;
    const std::string h = lower(head);
    // The leading line break ties the match to the start of a header line. The searched text is 17
    // characters long, hence at + 17, and stoul skips the space before the digits.
    const auto at = h.find("\r\ncontent-length:");
    return at == std::string::npos ? 0 : std::stoul(h.substr(at + 17));
}

} // namespace

RawClient::RawClient(int port, const char* from, int window) {
    const sockaddr_storage local = loopback(from, 0);
    const bool six = local.ss_family == AF_INET6;
    const sockaddr_storage remote = loopback(six ? "::1" : "127.0.0.1", port);
    m_fd = socket(local.ss_family, SOCK_STREAM, 0);
    if (window > 0) {
        const int segment = 536;
        // Both options must be set before connect, because the window scale and the segment size
        // are announced in the handshake.
        setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &window, sizeof window);
        setsockopt(m_fd, IPPROTO_TCP, TCP_MAXSEG, &segment, sizeof segment);
    }
    if (bind(m_fd, reinterpret_cast<const sockaddr*>(&local), lengthOf(local)) != 0 ||
        connect(m_fd, reinterpret_cast<const sockaddr*>(&remote), lengthOf(remote)) != 0) {
        close(m_fd);
        m_fd = -1;
    }
}

RawClient::RawClient(RawClient&& o) noexcept
    : m_fd(std::exchange(o.m_fd, -1)), m_in(std::move(o.m_in)), m_closed(o.m_closed) {}

RawClient& RawClient::operator=(RawClient&& o) noexcept {
    // Swapping hands the old socket to o, so it stays open until o is destroyed.
    std::swap(m_fd, o.m_fd);
    std::swap(m_in, o.m_in);
    std::swap(m_closed, o.m_closed);
    return *this;
}

RawClient::~RawClient() {
    if (m_fd >= 0)
        close(m_fd);
}

bool RawClient::send(std::string_view bytes) {
    while (m_fd >= 0 && !bytes.empty()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a SIGPIPE
        // that would end the test process. The kernel may take only part of the bytes, hence the
        // loop.
        const ssize_t n = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return m_fd >= 0;
}

bool RawClient::received(std::size_t count, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (m_in.size() < count && readSome(until)) {
    }
    return m_in.size() >= count;
}

bool RawClient::readSome(std::chrono::steady_clock::time_point until) {
    if (m_fd < 0 || m_closed)
        return false;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        until - std::chrono::steady_clock::now());
    pollfd p{m_fd, POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0)
        return false;
    char buffer[65536];
    const ssize_t n = recv(m_fd, buffer, sizeof buffer, 0);
    // An orderly end (0) and an error such as a reset (-1) both count as closed. A timeout returns
    // earlier and leaves m_closed alone, which is how closedWithin tells the two apart.
    if (n <= 0) {
        m_closed = true;
        return false;
    }
    m_in.append(buffer, static_cast<std::size_t>(n));
    return true;
}

std::vector<RawReply> RawClient::replies(std::size_t count, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    std::vector<RawReply> out;
    while (out.size() < count) {
        const auto end = m_in.find("\r\n\r\n");
        if (end != std::string::npos) {
            RawReply r;
            // For "HTTP/1.1 200 OK", "Content-Length: 2" and the body "hi", end is 34: head takes
            // 36 characters, the body starts at 38, and 40 bytes must be in. With fewer, the
            // buffer is left whole and more is read.
            r.head = m_in.substr(0, end + 2);
            const std::size_t length = bodyLength(r.head);
            if (m_in.size() >= end + 4 + length) {
                r.status = std::stoi(r.head.substr(9, 3));
                r.body = m_in.substr(end + 4, length);
                m_in.erase(0, end + 4 + length);
                out.push_back(std::move(r));
                continue;
            }
        }
        if (!readSome(until))
            break;
    }
    return out;
}

bool RawClient::closedWithin(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (readSome(until)) {
    }
    return m_closed;
}

} // namespace sabora::test
