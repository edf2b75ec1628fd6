// The connections, on Beast. Beast's headers cost tens of seconds of compile each time they
// are included, so only this file and the messages it reads and writes (Messages.h) see them.
// What needs only Asio lives beside it: the worker pool (Workers.h), the connection ceilings
// (Ceilings.h), the listening socket and the loops (Listener.h).
#include "server/http/Http.h"
#include "server/http/BodyBudget.h"
#include "server/http/Ceilings.h"
#include "server/http/Listener.h"
#include "server/http/LoopDispatch.h"
#include "server/http/Messages.h"
#include "server/http/RequestRules.h"
#include "server/http/Workers.h"
#include "wire/Endpoints.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <algorithm>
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

constexpr auto kAwait = asio::use_awaitable;
// A refused request's connection is drained this long at most before it is closed, so the
// client reads the refusal instead of a reset.
constexpr std::chrono::milliseconds kDrainTime{1000};
constexpr std::size_t kDrainBytes = 256 * 1024;
constexpr std::size_t kReadSize = 4096; // what a read for the next request asks for

template <typename Stream> beast::tcp_stream& tcpOf(Stream& s) {
    return beast::get_lowest_layer(s);
}

struct Shared {
    HttpSettings settings;
    BodyBudget largeBodies;
    std::optional<asio::ssl::context> tls;
    Ceilings ceilings;
    Workers workers;
    // Work that may wait long (password checks) has threads of its own: a burst of it never
    // holds up the rest.
    Workers slowWorkers;
};

class Connection {
public:
    Connection(Shared& shared, asio::io_context& loop, LoopHandler& handler, Admission& admission)
        : m_shared(shared), m_s(shared.settings), m_loop(loop), m_handler(handler),
          m_admission(admission) {}

    // Reads and answers requests in order until the client is done, misbehaves or times out.
    template <typename Stream> asio::awaitable<void> serve(Stream& stream) {
        // Bounded, so that no line the parser waits the end of can grow without end.
        beast::flat_buffer buffer(m_s.maxHeaderBytes + kReadSize);
        constexpr bool plain = std::is_same_v<Stream, beast::tcp_stream>;
        for (;;) {
            if (buffer.size() == 0 && !co_await waitForRequest(stream, buffer))
                co_return;
            tcpOf(stream).expires_after(m_s.requestTimeout);
            m_started = std::chrono::steady_clock::now();
            std::optional<bhttp::request<bhttp::string_body>> req;
            std::optional<BodyBudget::Place> large; // held until the reply is written
            if (!co_await readRequest(stream, buffer, req, large))
                co_return;
            const HttpRequest request = toRequest(*req, m_admission.peer());
            // After a reply written from a worker, a request already in the buffer was read
            // there: the loop's handler is the loop's alone, so it is asked on the loop.
            if (!m_loop.get_executor().running_in_this_thread())
                co_await asio::post(m_loop, kAwait);
            HttpReply reply = co_await answer(request, plain);
            Response res = makeResponse(reply, req->version(), req->keep_alive());
            // Told before the client can read the reply: what it sees next includes this one.
            tell(m_s.observe, request.method, request.path, m_admission.peer(), res.result_int(),
                 res.body().view().size(), m_started);
            bhttp::response_serializer<ReplyBody> out(res);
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
                // A reply the client leaves unread is held only within the client's share.
                if (!m_admission.hold(res.body().owned.size()))
                    co_return;
                tcpOf(stream).expires_after(m_s.requestTimeout);
                co_await bhttp::async_write(stream, out, asio::redirect_error(kAwait, ec));
                m_admission.hold(0);
            }
            if (ec || !res.keep_alive())
                co_return;
        }
    }

private:
    // Where the loop's handler says: work that never waits right here (no hand-off, no thread
    // woken for it), on a worker, or later. (A co_await inside a conditional expression freed
    // twice under gcc 12.)
    asio::awaitable<HttpReply> answer(const HttpRequest& request, bool resumeOnWorker) {
        Dispatch where = dispatchOn(m_handler, request);
        if (auto* now = std::get_if<HttpReply>(&where))
            co_return std::move(*now);
        if (auto* job = std::get_if<OnWorker>(&where)) {
            Workers& workers = job->slow ? m_shared.slowWorkers : m_shared.workers;
            HttpReply reply =
                co_await onWorker(workers, job->work, request, resumeOnWorker, kAwait);
            co_return reply;
        }
        HttpReply reply = co_await waitOnLoop(m_loop, std::get<Later>(where), kAwait);
        co_return reply;
    }

    // Waits, within the idle bound, for the first byte of the next request.
    template <typename Stream>
    asio::awaitable<bool> waitForRequest(Stream& stream, beast::flat_buffer& buffer) {
        tcpOf(stream).expires_after(m_s.idleTimeout);
        m_admission.idle(tcpOf(stream).socket()); // may be closed to make room meanwhile
        error_code ec;
        const std::size_t n = co_await stream.async_read_some(buffer.prepare(kReadSize),
                                                              asio::redirect_error(kAwait, ec));
        buffer.commit(n);
        co_return m_admission.busy() && !ec && n > 0;
    }

    // Reads one whole request, or refuses it (and then the connection ends).
    template <typename Stream>
    asio::awaitable<bool> readRequest(Stream& stream, beast::flat_buffer& buffer,
                                      std::optional<bhttp::request<bhttp::string_body>>& out,
                                      std::optional<BodyBudget::Place>& large) {
        RequestParser parser;
        parser.header_limit(static_cast<std::uint32_t>(m_s.maxHeaderBytes));
        // The head is read under the larger bound; its path then sets the body's own.
        parser.body_limit(std::max(m_s.maxBodyBytes, m_s.maxLargeBodyBytes));
        error_code ec;
        putBuffered(parser, buffer, ec, true);
        if (!ec && !parser.is_header_done())
            co_await bhttp::async_read_header(stream, buffer, parser,
                                              asio::redirect_error(kAwait, ec));
        const bool tls = m_shared.tls.has_value();
        std::optional<Response> no = ec ? std::nullopt : refusedHead(parser, tls);
        if (!ec && !no)
            no = boundBody(parser, large);
        if (no) {
            co_await refuse(stream, *no);
            co_return false;
        }
        if (!ec && !parser.is_done() &&
            beast::iequals(parser.get()[bhttp::field::expect], "100-continue")) {
            bhttp::response<bhttp::empty_body> go{bhttp::status::continue_, 11};
            co_await bhttp::async_write(stream, go, asio::redirect_error(kAwait, ec));
            if (ec)
                co_return false;
        }
        if (!ec && !parser.is_done())
            putBuffered(parser, buffer, ec, false);
        // The body is taken as it comes: what waits in the buffer now is at most a chunk line or
        // the trailer.
        buffer.max_size(std::max(buffer.size(), m_s.maxChunkLineBytes));
        if (!ec && !parser.is_done())
            co_await bhttp::async_read(stream, buffer, parser, asio::redirect_error(kAwait, ec));
        buffer.max_size(std::max(buffer.size(), m_s.maxHeaderBytes + kReadSize));
        if (ec) {
            large.reset(); // the body is dropped: its place is free while the client is drained
            if (std::optional<Response> res = refusalFor(ec))
                co_await refuse(stream, *res);
            co_return false;
        }
        out.emplace(parser.release());
        co_return true;
    }

    // Sets the body's bound from the head (RequestRules), before any of the body is parsed; a
    // large body also takes a place in the budget. What the body is refused for, unread.
    std::optional<Response> boundBody(RequestParser& parser,
                                      std::optional<BodyBudget::Place>& large) {
        const auto length = parser.content_length(); // none when chunked
        const BodyBound bound = bodyBoundOf(
            {m_s.maxBodyBytes, &m_s.largeBodyPaths, m_s.maxLargeBodyBytes}, parser.get().target(),
            parser.chunked(), length ? std::optional<std::uint64_t>(*length) : std::nullopt);
        if (bound.refusal)
            return refusal(bound.refusal->status, bound.refusal->text);
        parser.body_limit(bound.limit);
        if (!bound.large)
            return std::nullopt;
        if (m_s.mayCarryLargeBody && !m_s.mayCarryLargeBody(parser.get()[bhttp::field::cookie]))
            return refusal(401, "Not signed in.");
        large = m_shared.largeBodies.take();
        if (!large)
            return refusal(503, wire::reply::ServerBusy);
        return std::nullopt;
    }

    // Writes the refusal, then reads what the client still sends for a short while so that
    // closing does not reset the connection before the refusal is read.
    template <typename Stream> asio::awaitable<void> refuse(Stream& stream, Response& res) {
        tell(m_s.observe, {}, {}, m_admission.peer(), res.result_int(), res.body().view().size(),
             m_started);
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
    LoopHandler& m_handler; // the loop's
    Admission& m_admission;
    std::chrono::steady_clock::time_point m_started; // the current request's first byte
};

asio::awaitable<void> serveConnection(Shared& shared, asio::io_context& loop, LoopHandler& handler,
                                      tcp::socket socket,
                                      Admission admission) { // held for the connection's life
    try {
        Connection connection(shared, loop, handler, admission);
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
    Impl(HttpSettings s, const LoopHandlerFactory& handlers)
        : shared{s,
                 BodyBudget(s.largeBodies),
                 tlsOf(s),
                 Ceilings(s.maxConnections, s.maxConnectionsPerAddress, s.maxUnreadBytesPerAddress),
                 Workers(s.threads, 2),
                 Workers(s.slowThreads, 0)} {
        loops = makeLoops(s);
        for (auto& loop : loops)
            loopHandlers.push_back(handlers(*loop));
    }

    asio::awaitable<void> acceptLoop() {
        return acceptInTurn(*acceptor, loops, [this](tcp::socket socket, std::size_t i) {
            std::optional<Admission> admitted =
                shared.ceilings.admit(socket, shared.tls.has_value(), shared.settings.observe);
            if (!admitted)
                return;
            asio::co_spawn(*loops[i],
                           serveConnection(shared, *loops[i], *loopHandlers[i], std::move(socket),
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
        // A loop's handler may use the loop: it goes first.
        loopHandlers.clear();
        loops.clear();
    }

    std::vector<std::unique_ptr<asio::io_context>> loops;
    std::vector<std::unique_ptr<LoopHandler>> loopHandlers; // one a loop
    Shared shared;
    std::optional<tcp::acceptor> acceptor;
    std::atomic<bool> stopped{false};
};

HttpServer::HttpServer(HttpSettings settings, LoopHandlerFactory handlers)
    : m_impl(std::make_unique<Impl>(std::move(settings), handlers)) {}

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

std::size_t HttpServer::openConnections() const {
    return m_impl->shared.ceilings.open();
}

void HttpServer::stop() {
    m_impl->stopped = true;
    for (auto& loop : m_impl->loops)
        loop->stop();
}

} // namespace sabora::server
