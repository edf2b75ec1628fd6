// The only translation unit that sees Beast: its headers cost tens of seconds of compile each
// time they are included. What needs only Asio lives beside it: the worker pool (Workers.h),
// the connection ceilings (Ceilings.h), the listening socket and the loops (Listener.h).
#include "server/http/Http.h"
#include "server/http/Ceilings.h"
#include "server/http/Listener.h"
#include "server/http/Workers.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <functional>
#include <iostream>
#include <optional>
#include <type_traits>
#include <vector>

namespace sabora::server {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = beast::http;
using tcp = asio::ip::tcp;
using beast::error_code;
using RequestParser = bhttp::request_parser<bhttp::string_body>;
using Response = bhttp::response<bhttp::string_body>;

constexpr auto kAwait = asio::use_awaitable;
// A refused request's connection is drained this long at most before it is closed, so the
// client reads the refusal instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::size_t kDrainBytes = 256 * 1024;

LoopTry tryOnLoop(const HttpLoopHandler& handler, LoopCall& call) {
    try {
        return handler(call);
    } catch (const std::exception& e) {
        return LoopTry{failed(call.request, e), {}};
    }
}

// Waits for what a loop try asked for; resumes on the loop, never inside the wait's own call.
template <typename Token>
auto waitOnLoop(asio::io_context& loop, std::function<void(std::function<void()>)>& wait,
                Token&& token) {
    return asio::async_initiate<Token, void()>(
        [&loop, &wait](auto done) {
            auto held = std::make_shared<decltype(done)>(std::move(done));
            wait([&loop, held] { asio::post(loop, [held] { (*held)(); }); });
        },
        token);
}

Response makeResponse(int status, std::string body, const std::string& contentType,
                      unsigned version, bool keepAlive) {
    Response res{static_cast<bhttp::status>(status), version};
    res.set(bhttp::field::content_type, contentType);
    res.body() = std::move(body);
    res.keep_alive(keepAlive);
    res.prepare_payload();
    return res;
}

Response refusal(int status, const char* text) {
    return makeResponse(status, text, HttpReply{}.contentType, 11, false);
}

// What the transport answers a request it cannot read; nothing when the client simply went
// away or took too long.
std::optional<Response> refusalFor(const error_code& ec) {
    if (ec == bhttp::error::body_limit)
        return refusal(413, "Request body too large.");
    if (ec == bhttp::error::header_limit)
        return refusal(431, "Request header too large.");
    if (ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message)
        return std::nullopt;
    if (ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category())
        return refusal(400, "Bad request.");
    return std::nullopt;
}

// Framing that two readers could take differently is refused: a request smuggled past a proxy
// starts that way. The parser already refuses conflicting lengths and a length beside chunked.
bool ambiguousFraming(const RequestParser& parser) {
    const auto& req = parser.get();
    return req.count(bhttp::field::transfer_encoding) > 0 && !parser.chunked();
}

// Parses what the buffer already holds. Most requests come whole in one read: they are parsed
// here, with no read started for them. need_more is no error here: the read goes on from where
// this left off.
void putBuffered(RequestParser& parser, beast::flat_buffer& buffer, error_code& ec) {
    parser.eager(true);
    while (buffer.size() > 0 && !parser.is_done()) {
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == bhttp::error::need_more)
            ec = {};
        if (ec || used == 0)
            return;
    }
}

bool expectsContinue(const RequestParser& parser) {
    return beast::iequals(parser.get()[bhttp::field::expect], "100-continue");
}

HttpRequest toRequest(bhttp::request<bhttp::string_body>& req, const std::string& peer) {
    const auto target = req.target();
    const auto path = target.substr(0, target.find('?'));
    const auto cookie = req[bhttp::field::cookie];
    return HttpRequest{std::string(req.method_string()), std::string(path.data(), path.size()),
                       std::move(req.body()), std::string(cookie.data(), cookie.size()), peer};
}

template <typename Stream> beast::tcp_stream& tcpOf(Stream& s) {
    return beast::get_lowest_layer(s);
}

struct Shared {
    HttpSettings settings;
    HttpHandler handler;
    HttpLoopHandler onLoop;
    std::optional<asio::ssl::context> tls;
    Ceilings ceilings;
    HttpLane lane;
    Workers workers;
    // Work that may wait long (password checks) has threads of its own: a burst of it never
    // holds up the rest.
    Workers slowWorkers;
};

class Connection {
public:
    Connection(Shared& shared, asio::io_context& loop, std::shared_ptr<void>& loopLocal,
               std::string peer)
        : m_shared(shared), m_s(shared.settings), m_loop(loop), m_loopLocal(loopLocal),
          m_peer(std::move(peer)) {}

    // Reads and answers requests in order until the client is done, misbehaves or times out.
    template <typename Stream> asio::awaitable<void> serve(Stream& stream) {
        beast::flat_buffer buffer;
        constexpr bool plain = std::is_same_v<Stream, beast::tcp_stream>;
        // Replies are written at once where they fit (below); the flag is set once, as it costs
        // a system call each time.
        if constexpr (plain) {
            error_code ec;
            stream.socket().non_blocking(true, ec);
            if (ec)
                co_return;
        }
        for (;;) {
            if (buffer.size() == 0 && !co_await waitForRequest(stream, buffer))
                co_return;
            tcpOf(stream).expires_after(m_s.requestTimeout);
            std::optional<bhttp::request<bhttp::string_body>> req;
            if (!co_await readRequest(stream, buffer, req))
                co_return;
            const HttpRequest request = toRequest(*req, m_peer);
            const bool slow = m_shared.lane && m_shared.lane(request.path);
            // Work that never waits is done right here: no hand-off, no thread woken for it.
            // (A co_await inside a conditional expression here freed twice under gcc 12.)
            std::optional<HttpReply> quick;
            if (!slow && m_shared.onLoop)
                quick = co_await answerOnLoop(request);
            if (!quick)
                quick = co_await onWorker(slow ? m_shared.slowWorkers : m_shared.workers,
                                          m_shared.handler, request, plain, kAwait);
            HttpReply& reply = *quick;
            Response res = makeResponse(reply.status, std::move(reply.body), reply.contentType,
                                        req->version(), req->keep_alive());
            if (!reply.setCookie.empty())
                res.set(bhttp::field::set_cookie, reply.setCookie);
            for (const auto& [name, value] : reply.headers)
                res.set(name, value);
            bhttp::response_serializer<bhttp::string_body> out(res);
            error_code ec;
            if constexpr (plain) {
                // Most replies fit the socket's buffer: written at once, from the loop.
                bhttp::write(stream.socket(), out, ec);
                if (ec == asio::error::would_block || ec == asio::error::try_again)
                    ec = {};
                else if (ec)
                    co_return;
            }
            if (!out.is_done()) {
                tcpOf(stream).expires_after(m_s.requestTimeout);
                co_await bhttp::async_write(stream, out, asio::redirect_error(kAwait, ec));
            }
            if (ec || !res.keep_alive())
                co_return;
        }
    }

private:
    // Tries the request on the loop, waiting there for what each try asks for; nothing when it
    // must go to a worker.
    asio::awaitable<std::optional<HttpReply>> answerOnLoop(const HttpRequest& request) {
        std::unique_ptr<LoopMemo> memo;
        for (;;) {
            LoopCall call{request, m_loop, m_loopLocal, memo};
            LoopTry t = tryOnLoop(m_shared.onLoop, call);
            if (t.reply || !t.wait)
                co_return std::move(t.reply);
            co_await waitOnLoop(m_loop, t.wait, kAwait);
        }
    }

    // Waits, within the idle bound, for the first byte of the next request.
    template <typename Stream>
    asio::awaitable<bool> waitForRequest(Stream& stream, beast::flat_buffer& buffer) {
        tcpOf(stream).expires_after(m_s.idleTimeout);
        error_code ec;
        const std::size_t n =
            co_await stream.async_read_some(buffer.prepare(4096), asio::redirect_error(kAwait, ec));
        buffer.commit(n);
        co_return !ec && n > 0;
    }

    // Reads one whole request, or refuses it (and then the connection ends).
    template <typename Stream>
    asio::awaitable<bool> readRequest(Stream& stream, beast::flat_buffer& buffer,
                                      std::optional<bhttp::request<bhttp::string_body>>& out) {
        RequestParser parser;
        parser.header_limit(static_cast<std::uint32_t>(m_s.maxHeaderBytes));
        parser.body_limit(m_s.maxBodyBytes);
        error_code ec;
        putBuffered(parser, buffer, ec);
        if (!ec && !parser.is_header_done())
            co_await bhttp::async_read_header(stream, buffer, parser,
                                              asio::redirect_error(kAwait, ec));
        if (!ec && ambiguousFraming(parser))
            ec = bhttp::error::bad_transfer_encoding;
        if (!ec && !parser.is_done() && expectsContinue(parser)) {
            bhttp::response<bhttp::empty_body> go{bhttp::status::continue_, 11};
            co_await bhttp::async_write(stream, go, asio::redirect_error(kAwait, ec));
            if (ec)
                co_return false;
        }
        if (!ec && !parser.is_done())
            co_await bhttp::async_read(stream, buffer, parser, asio::redirect_error(kAwait, ec));
        if (ec) {
            if (std::optional<Response> res = refusalFor(ec))
                co_await refuse(stream, *res);
            co_return false;
        }
        out.emplace(parser.release());
        co_return true;
    }

    // Writes the refusal, then reads what the client still sends for a short while so that
    // closing does not reset the connection before the refusal is read.
    template <typename Stream> asio::awaitable<void> refuse(Stream& stream, Response& res) {
        error_code ec;
        tcpOf(stream).expires_after(m_s.requestTimeout);
        co_await bhttp::async_write(stream, res, asio::redirect_error(kAwait, ec));
        if (ec)
            co_return;
        tcpOf(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
        tcpOf(stream).expires_after(std::min(kDrainTime, m_s.requestTimeout));
        std::array<char, 4096> sink;
        for (std::size_t total = 0; !ec && total < kDrainBytes;)
            total += co_await tcpOf(stream).async_read_some(asio::buffer(sink),
                                                            asio::redirect_error(kAwait, ec));
    }

    Shared& m_shared;
    const HttpSettings& m_s;
    asio::io_context& m_loop;
    std::shared_ptr<void>& m_loopLocal;
    std::string m_peer; // the client's IP address, for the guessing limits
};

asio::awaitable<void> serveConnection(Shared& shared, asio::io_context& loop,
                                      std::shared_ptr<void>& loopLocal, tcp::socket socket,
                                      Admission admission) { // held for the connection's life
    try {
        Connection connection(shared, loop, loopLocal, admission.peer());
        if (!shared.tls) {
            beast::tcp_stream stream(std::move(socket));
            co_await connection.serve(stream);
            closeQuietly(tcpOf(stream).socket());
            co_return;
        }
        beast::ssl_stream<beast::tcp_stream> stream(std::move(socket), *shared.tls);
        error_code ec;
        tcpOf(stream).expires_after(shared.settings.requestTimeout);
        co_await stream.async_handshake(asio::ssl::stream_base::server,
                                        asio::redirect_error(kAwait, ec));
        if (!ec) {
            co_await connection.serve(stream);
            tcpOf(stream).expires_after(std::min(kDrainTime, shared.settings.requestTimeout));
            co_await stream.async_shutdown(asio::redirect_error(kAwait, ec));
        }
        closeQuietly(tcpOf(stream).socket());
    } catch (const std::exception& e) {
        std::cerr << "sabora-server: connection: " << e.what() << "\n";
    }
}

} // namespace

struct HttpServer::Impl {
    Impl(HttpSettings s, HttpHandler h, HttpLane lane, HttpLoopHandler onLoop)
        : shared{s,
                 std::move(h),
                 std::move(onLoop),
                 std::nullopt,
                 Ceilings(s.maxConnections, s.maxConnectionsPerAddress),
                 std::move(lane),
                 Workers(s.threads, 2),
                 Workers(s.slowThreads, 0)} {
        shared.tls = tlsOf(s);
        const std::size_t n = loopCount(s);
        for (std::size_t i = 0; i < n; ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
            guards.push_back(asio::make_work_guard(*loops.back()));
        }
        loopLocals.resize(n);
    }

    asio::awaitable<void> acceptLoop() {
        return acceptInTurn(*acceptor, loops, [this](tcp::socket socket, std::size_t i) {
            std::optional<Admission> admitted =
                shared.ceilings.admit(socket, shared.tls.has_value());
            if (!admitted)
                return;
            asio::co_spawn(*loops[i],
                           serveConnection(shared, *loops[i], loopLocals[i], std::move(socket),
                                           std::move(*admitted)),
                           asio::detached);
        });
    }

    // The work still queued or running ends first; then the loops go, and with them the
    // connections they hold, each giving its place under the ceilings back.
    ~Impl() {
        shared.workers.stop();
        shared.slowWorkers.stop();
        acceptor.reset();
        // What the handler kept for a loop may use it: it goes first.
        loopLocals.clear();
        guards.clear();
        loops.clear();
    }

    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<std::shared_ptr<void>> loopLocals; // one a loop, for the loop handler
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    Shared shared;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<bool> stopped{false};
};

HttpServer::HttpServer(HttpSettings settings, HttpHandler handler, HttpLane slow,
                       HttpLoopHandler onLoop)
    : m_impl(std::make_unique<Impl>(std::move(settings), std::move(handler), std::move(slow),
                                    std::move(onLoop))) {}

HttpServer::~HttpServer() {
    stop();
}

int HttpServer::bind() {
    return listenOn(m_impl->acceptor.emplace(*m_impl->loops[0]), m_impl->shared.settings);
}

bool HttpServer::run() {
    Impl& impl = *m_impl;
    if (!impl.acceptor || impl.stopped)
        return false;
    asio::co_spawn(*impl.loops[0], impl.acceptLoop(), asio::detached);
    runLoops(impl.loops);
    // Work still running finishes before anything it uses goes away.
    impl.shared.workers.stop();
    impl.shared.slowWorkers.stop();
    return true;
}

void HttpServer::stop() {
    m_impl->stopped = true;
    for (auto& loop : m_impl->loops)
        loop->stop();
}

} // namespace sabora::server
