#pragma once
// The HTTP/1.1 transport: a few event loops (one per core) read requests and write replies.
// The loop's handler says where each request is answered: on the loop itself (work that never
// waits), on a separate pool of threads, or later, by something the loop waits for without
// blocking (rows from a remote store, a write group's commit). So no loop ever blocks on the store
// or on password hashing, and no thread is held by a slow, idle or between-requests client.
// Requests on one connection are answered in order. What the transport refuses itself:
// malformed or ambiguous framing and a chunk line or trailer past its bound (400), an HTTP/1.1
// request without exactly one Host (400), a request that may change state sent by a page of
// another origin (403), bodies past their path's bound (413), headers past theirs (431), clients
// past the connection ceilings once no idle connection is left to close (503, at once), a large
// body with no place left for it or no session cookie (503 or 401, at once, unread), clients that
// take too long, and clients that leave more unread replies than their share (closed).
#include "server/http/Observed.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace boost::asio {
class io_context;
}

namespace sabora::server {

struct HttpRequest {
    std::string method; // as sent: "GET", "POST", ...
    std::string path;   // the target without its query
    std::string body;
    std::string cookie;        // the Cookie header, empty when none was sent
    std::string clientAddress; // the peer's IP address, which guessing limits count by
    std::string query;         // the target's part after "?", without it; empty when none
    // The If-None-Match and Accept-Encoding headers, each empty when none was sent.
    std::string ifNoneMatch;
    std::string acceptEncoding;
};

struct HttpReply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
    std::string setCookie;                                    // empty: no Set-Cookie header
    std::vector<std::pair<std::string, std::string>> headers; // any others
    // When set, sent in place of body, without a copy: for a large reply that many clients may
    // be sent at once.
    std::shared_ptr<const std::string> sharedBody;
};

// Runs on a pool thread; it may block. It should not throw: a throw is answered with 500.
using HttpHandler = std::function<HttpReply(const HttpRequest&)>;

// Work that runs on a worker thread and may block there; slow: on the threads for work that
// may wait long (password checks), so a burst of it never holds up the other requests.
struct OnWorker {
    std::function<HttpReply()> work;
    bool slow = false;
};

// A reply that comes later without a thread waiting for it: start runs on the loop and hands
// the reply to done, from any thread, once it is in (a write group's commit, say).
struct Later {
    std::function<void(std::function<void(HttpReply)> done)> start;
};

// Where a request is answered, decided on its loop before any of its work is done: right
// there, on a worker, or later.
using Dispatch = std::variant<HttpReply, OnWorker, Later>;

// What the server does on one event loop: one is made for each loop, and used on that loop's
// thread only, so it may keep what is the loop's own (a store connection) without a lock.
class LoopHandler {
public:
    virtual ~LoopHandler() = default;
    // It should not throw (a throw is answered with 500). A reply right there must never wait.
    virtual Dispatch dispatch(const HttpRequest& request) = 0;
};

using LoopHandlerFactory =
    std::function<std::unique_ptr<LoopHandler>(boost::asio::io_context& loop)>;

struct HttpSettings {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port
    std::string tlsCert;
    std::string tlsKey;
    int loops = 0;        // event loops; 0: one per core
    int threads = 64;     // threads for the requests' work
    int slowThreads = 16; // threads for the work that may wait long (password checks)
    std::size_t maxBodyBytes = 16 * 1024; // the body of one request, exactly
    // Paths whose body may pass maxBodyBytes, up to maxLargeBodyBytes (a marks file). Such a
    // large body (past maxBodyBytes by its Content-Length, or any chunked one, counted as it
    // comes) holds one of largeBodies places in the whole server from before it is read until
    // its reply is written; with none free it gets a 503 at once, unread. Every other path
    // keeps maxBodyBytes.
    std::vector<std::string> largeBodyPaths;
    std::size_t maxLargeBodyBytes = 1024 * 1024;
    std::size_t largeBodies = 8;
    // When set, a large body whose Cookie header (empty when none) it turns down gets a 401
    // before it is read: one with no session to check is never held.
    std::function<bool(std::string_view cookieHeader)> mayCarryLargeBody;

    std::size_t maxHeaderBytes = 8 * 1024;
    // A chunk's size line (with its extensions), and the trailer after the last chunk.
    std::size_t maxChunkLineBytes = 4 * 1024;
    // From a request's first byte to its last, and for writing its reply.
    std::chrono::milliseconds requestTimeout{5000};
    // A kept-alive connection with no request started is closed after this.
    std::chrono::milliseconds idleTimeout{30000};
    // A client is an IPv4 address or an IPv6 /64. At a ceiling the oldest idle connection under
    // it is closed to make room.
    std::size_t maxConnections = 20000;
    std::size_t maxConnectionsPerAddress = 500;
    // The bytes of replies one client may leave unread (shared replies not counted); past it a
    // connection is closed rather than hold its reply. One reply always goes, whatever its size.
    std::size_t maxUnreadBytesPerAddress = std::size_t{32} << 20;
    // Lets other sockets (other processes too) listen on the same address; off, a busy address
    // is an error.
    bool reusePort = false;
    // Told once per request answered or refused (the metrics, the request log); may be empty.
    HttpObserver observe;
};

class HttpServer {
public:
    // handlers makes each loop's handler, once, before the server runs.
    HttpServer(HttpSettings settings, LoopHandlerFactory handlers);
    ~HttpServer();
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Binds and listens; returns the port (useful with port 0). Throws with a clear message
    // when the address is busy or cannot be used, or the TLS files cannot be loaded.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    // May be called from any thread, before or during run().
    void stop();
    // Connections open now (for the metrics).
    std::size_t openConnections() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace sabora::server
