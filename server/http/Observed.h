#pragma once
// What the transport tells about each request it answered or refused, for the metrics and the
// request log. It carries no query, body, cookie or header: nothing a client sent but the
// method and the path.
#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace sabora::server {

struct Observed {
    std::string_view method; // empty when none was read (a refusal before the request line)
    std::string_view path;   // the target without its query; empty when none was read
    std::string_view clientAddress;
    int status = 0;
    std::chrono::steady_clock::duration took{};
    std::size_t replyBytes = 0; // the reply's body
};

// Called on the event loop, once per request: it must be quick and must not throw.
using HttpObserver = std::function<void(const Observed&)>;

inline void tell(const HttpObserver& observer, std::string_view method, std::string_view path,
                 std::string_view clientAddress, int status, std::size_t replyBytes,
                 std::chrono::steady_clock::time_point started) {
    if (observer)
        observer(Observed{method, path, clientAddress, status,
                          std::chrono::steady_clock::now() - started, replyBytes});
}

} // namespace sabora::server
