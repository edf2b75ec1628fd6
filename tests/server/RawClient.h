#pragma once
// A client that writes raw bytes on one TCP connection and reads raw replies: for what a
// well-behaved client never sends (pipelined, slow, malformed or ambiguous requests).
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::test {

struct RawReply {
    int status = 0;
    std::string head; // status line and headers
    std::string body;
};

class RawClient {
public:
    // Connects to 127.0.0.1:port from the given local address (any loopback address), or, from
    // "::1", to [::1]:port. A window
    // (bytes) makes it a client on a slow network: that small a receive buffer, and small
    // segments, so the server's socket takes little of a reply it does not read.
    explicit RawClient(int port, const char* from = "127.0.0.1", int window = 0);
    ~RawClient();
    RawClient(RawClient&& o) noexcept;
    RawClient& operator=(RawClient&& o) noexcept;

    bool connected() const { return m_fd >= 0; }
    // False once the peer takes no more (it closed or reset the connection).
    bool send(std::string_view bytes);
    // True once at least count bytes have come (within limit), whole replies or not.
    bool received(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10));
    // Whole replies (interim ones included) as they come, until count are in, the peer closes
    // or the time is up.
    std::vector<RawReply> replies(std::size_t count,
                                  std::chrono::milliseconds limit = std::chrono::seconds(10));
    // True when the peer closes the connection (with or without a last reply) within limit.
    bool closedWithin(std::chrono::milliseconds limit);

private:
    // Reads what is there within limit; false at the end of the stream or on timeout.
    bool readSome(std::chrono::steady_clock::time_point until);
    int m_fd = -1;
    std::string m_in;
    bool m_closed = false;
};

} // namespace sabora::test
