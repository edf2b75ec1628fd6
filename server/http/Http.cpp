// The only translation unit that sees Beast and Asio: their headers cost tens of seconds of
// compile each time they are included.
#include "server/http/Http.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <array>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <type_traits>
#include <unordered_map>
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

// Open connections in all and per client address; a connection past either ceiling is refused.
class Ceilings {
public:
    using Key = std::array<unsigned char, 16>;
    Ceilings(std::size_t total, std::size_t perAddress)
        : m_total(total), m_perAddress(perAddress) {}

    static Key keyOf(const asio::ip::address& a) {
        return (a.is_v4() ? asio::ip::make_address_v6(asio::ip::v4_mapped, a.to_v4()) : a.to_v6())
            .to_bytes();
    }
    bool admit(const Key& k) {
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
    std::size_t open() {
        std::lock_guard lock(m_mutex);
        return m_open;
    }
    void release(const Key& k) {
        std::lock_guard lock(m_mutex);
        --m_open;
        if (auto it = m_byAddress.find(k); it != m_byAddress.end() && --it->second == 0)
            m_byAddress.erase(it);
    }

private:
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<std::string_view>()(
                std::string_view(reinterpret_cast<const char*>(k.data()), k.size()));
        }
    };
    std::size_t m_total;
    std::size_t m_perAddress;
    std::size_t m_open = 0;
    std::unordered_map<Key, std::size_t, KeyHash> m_byAddress;
    std::mutex m_mutex;
};

// A connection's place under the ceilings, given back when the connection ends.
class Admission {
public:
    Admission(Ceilings& c, const Ceilings::Key& k) : m_ceilings(&c), m_key(k) {}
    Admission(Admission&& o) noexcept
        : m_ceilings(std::exchange(o.m_ceilings, nullptr)), m_key(o.m_key) {}
    Admission& operator=(Admission&&) = delete;
    ~Admission() {
        if (m_ceilings)
            m_ceilings->release(m_key);
    }

private:
    Ceilings* m_ceilings;
    Ceilings::Key m_key;
};

HttpReply failed(const HttpRequest& request, const std::exception& e) {
    std::cerr << "sabora-server: " << request.path << ": " << e.what() << "\n";
    HttpReply reply;
    reply.status = 500;
    reply.body = "Server error.";
    return reply;
}

HttpReply answer(const HttpHandler& handler, const HttpRequest& request) {
    try {
        return handler(request);
    } catch (const std::exception& e) {
        return failed(request, e);
    }
}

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

// The threads that run the requests' work. A burst of short jobs is the common load: a worker
// that just finished looks for the next job for a moment before it sleeps, and a new job wakes
// a sleeper only when no worker is looking, so a busy server hands work over without a wake-up
// per request.
class Workers {
public:
    using Job = std::function<void()>;
    // mostLooking: how many idle workers look for work before they sleep (0: none).
    Workers(int count, int mostLooking) : m_mostLooking(mostLooking) {
        for (int i = 0; i < std::max(1, count); ++i)
            m_threads.emplace_back([this] { work(); });
    }
    ~Workers() { stop(); }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    void push(Job job) {
        bool wake;
        {
            std::lock_guard lock(m_mutex);
            m_jobs.push_back(std::move(job));
            m_unclaimed.fetch_add(1, std::memory_order_release);
            wake = m_sleepers > 0 && m_looking.load(std::memory_order_acquire) == 0;
        }
        if (wake)
            m_wake.notify_one();
    }
    // Ends the threads once the jobs they run have finished; queued jobs are dropped.
    void stop() {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
            m_stopping = true;
        }
        m_wake.notify_all();
        for (std::thread& t : m_threads)
            t.join();
        m_jobs.clear();
    }

private:
    static constexpr auto kLookFor = std::chrono::microseconds(50);

    // Claims one queued job without the lock; only a claimer takes the lock to pop it.
    bool claim() {
        std::size_t n = m_unclaimed.load(std::memory_order_acquire);
        while (n > 0)
            if (m_unclaimed.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel))
                return true;
        return false;
    }
    Job pop() {
        std::lock_guard lock(m_mutex);
        Job job = std::move(m_jobs.front());
        m_jobs.pop_front();
        return job;
    }
    // Looks for a job for a moment, unless enough workers are looking already.
    bool look() {
        if (m_looking.fetch_add(1, std::memory_order_acq_rel) >= m_mostLooking) {
            m_looking.fetch_sub(1, std::memory_order_acq_rel);
            return false;
        }
        const auto until = std::chrono::steady_clock::now() + kLookFor;
        bool found = false;
        for (unsigned n = 1; !found; ++n) {
            found = claim();
            if (n % 64 == 0 && std::chrono::steady_clock::now() >= until)
                break;
        }
        m_looking.fetch_sub(1, std::memory_order_acq_rel);
        return found;
    }
    // Sleeps until a job is claimed; false when the workers stop.
    bool sleep() {
        std::unique_lock lock(m_mutex);
        ++m_sleepers;
        bool claimed = false;
        m_wake.wait(lock, [&] { return m_stopping || (claimed = claim()); });
        --m_sleepers;
        return claimed;
    }
    void work() {
        for (;;) {
            if (!look() && !sleep())
                return;
            // Jobs pushed while this worker was looking woke nobody: pass them on before this
            // one, which may take long (a password check), runs.
            if (m_unclaimed.load(std::memory_order_acquire) > 0 &&
                m_looking.load(std::memory_order_acquire) == 0 &&
                m_sleepers.load(std::memory_order_acquire) > 0)
                m_wake.notify_one();
            pop()();
        }
    }

    const int m_mostLooking;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<Job> m_jobs;
    std::atomic<std::size_t> m_unclaimed{0};
    std::atomic<int> m_looking{0};
    std::atomic<int> m_sleepers{0};
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
};

// Runs the handler on a worker. The awaiting coroutine resumes on its own loop, or, with
// resumeOnWorker, right there on the worker: then it writes the reply and waits for the next
// request without the loop being woken for it. That is sound because nothing else touches the
// connection while its request is being worked on, and every later completion comes back
// through the loop.
template <typename Token>
auto onWorker(Workers& workers, const HttpHandler& handler, const HttpRequest& request,
              bool resumeOnWorker, Token&& token) {
    return asio::async_initiate<Token, void(HttpReply)>(
        [&workers, &handler, &request, resumeOnWorker](auto done) {
            auto loop = asio::get_associated_executor(done);
            // Jobs are copied into the queue; the coroutine's handler may only be moved.
            auto held = std::make_shared<decltype(done)>(std::move(done));
            workers.push([&handler, &request, loop, held, resumeOnWorker] {
                HttpReply reply = answer(handler, request);
                if (resumeOnWorker)
                    (*held)(std::move(reply));
                else
                    asio::post(loop, [held, reply = std::move(reply)]() mutable {
                        (*held)(std::move(reply));
                    });
            });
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
    const auto mark = target.find('?');
    const auto path = target.substr(0, mark);
    const auto query = mark == target.npos ? target.substr(0, 0) : target.substr(mark + 1);
    const auto cookie = req[bhttp::field::cookie];
    return HttpRequest{std::string(req.method_string()),
                       std::string(path.data(), path.size()),
                       std::move(req.body()),
                       std::string(cookie.data(), cookie.size()),
                       peer,
                       std::string(query.data(), query.size())};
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
            m_started = std::chrono::steady_clock::now();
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
            // Told before the client can read the reply: what it sees next includes this one.
            tell(m_s.observe, request.method, request.path, m_peer, reply.status, res.body().size(),
                 m_started);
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
            if (std::optional<Response> res = refusalFor(ec)) {
                tell(m_s.observe, {}, {}, m_peer, res->result_int(), res->body().size(), m_started);
                co_await refuse(stream, *res);
            }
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
    std::chrono::steady_clock::time_point m_started; // the current request's first byte
};

template <typename Stream> void closeQuietly(Stream& stream) {
    error_code ec;
    tcpOf(stream).socket().shutdown(tcp::socket::shutdown_send, ec);
    tcpOf(stream).socket().close(ec);
}

asio::awaitable<void> serveConnection(Shared& shared, asio::io_context& loop,
                                      std::shared_ptr<void>& loopLocal, tcp::socket socket,
                                      Admission admission, std::string peer) {
    static_cast<void>(admission); // held for the connection's life
    try {
        Connection connection(shared, loop, loopLocal, std::move(peer));
        if (!shared.tls) {
            beast::tcp_stream stream(std::move(socket));
            co_await connection.serve(stream);
            closeQuietly(stream);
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
        closeQuietly(stream);
    } catch (const std::exception& e) {
        std::cerr << "sabora-server: connection: " << e.what() << "\n";
    }
}

// Past a ceiling the client hears at once that the server is busy; the socket is not waited on.
void turnAway(tcp::socket& socket, bool tls) {
    static constexpr std::string_view kBusy = "HTTP/1.1 503 Service Unavailable\r\n"
                                              "Content-Type: text/plain; charset=utf-8\r\n"
                                              "Content-Length: 12\r\n"
                                              "Connection: close\r\n\r\n"
                                              "Server busy.";
    if (!tls)
        static_cast<void>(::send(socket.native_handle(), kBusy.data(), kBusy.size(),
                                 MSG_DONTWAIT | MSG_NOSIGNAL));
    error_code ec;
    socket.shutdown(tcp::socket::shutdown_both, ec);
    socket.close(ec);
}

asio::ssl::context loadTls(const HttpSettings& s) {
    asio::ssl::context ctx(asio::ssl::context::tls_server);
    ctx.set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                    asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                    asio::ssl::context::no_tlsv1_1);
    try {
        ctx.use_certificate_chain_file(s.tlsCert);
        ctx.use_private_key_file(s.tlsKey, asio::ssl::context::pem);
    } catch (const std::exception&) {
        throw std::invalid_argument("cannot load the TLS certificate or key");
    }
    return ctx;
}

// Many open connections need many descriptors: take the whole of what the system allows.
void raiseDescriptorLimit() {
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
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
        if (s.tlsCert.empty() != s.tlsKey.empty())
            throw std::invalid_argument("--tls-cert and --tls-key go together");
        if (!s.tlsCert.empty())
            shared.tls.emplace(loadTls(s));
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t n = s.loops > 0 ? static_cast<std::size_t>(s.loops) : cores;
        for (std::size_t i = 0; i < n; ++i) {
            loops.push_back(std::make_unique<asio::io_context>(1));
            guards.push_back(asio::make_work_guard(*loops.back()));
        }
        loopLocals.resize(n);
    }

    asio::awaitable<void> acceptLoop() {
        asio::steady_timer pause(*loops[0]);
        for (std::size_t next = 0;; ++next) {
            asio::io_context& loop = *loops[next % loops.size()];
            std::shared_ptr<void>& loopLocal = loopLocals[next % loops.size()];
            tcp::socket socket(loop);
            error_code ec;
            co_await acceptor->async_accept(socket, asio::redirect_error(kAwait, ec));
            if (ec == asio::error::operation_aborted || !acceptor->is_open())
                co_return;
            if (ec) {
                // Out of descriptors, say: wait a moment instead of spinning.
                pause.expires_after(std::chrono::milliseconds(20));
                co_await pause.async_wait(asio::redirect_error(kAwait, ec));
                continue;
            }
            const tcp::endpoint peer = socket.remote_endpoint(ec);
            if (ec)
                continue;
            const Ceilings::Key key = Ceilings::keyOf(peer.address());
            if (!shared.ceilings.admit(key)) {
                tell(shared.settings.observe, {}, {}, peer.address().to_string(), 503, 12,
                     std::chrono::steady_clock::now());
                turnAway(socket, shared.tls.has_value());
                continue;
            }
            socket.set_option(tcp::no_delay(true), ec);
            asio::co_spawn(loop,
                           serveConnection(shared, loop, loopLocal, std::move(socket),
                                           Admission(shared.ceilings, key),
                                           peer.address().to_string()),
                           asio::detached);
        }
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
    const HttpSettings& s = m_impl->shared.settings;
    const std::string where = s.host + ":" + std::to_string(s.port);
    raiseDescriptorLimit();
    error_code ec;
    tcp::resolver resolver(*m_impl->loops[0]);
    const auto found =
        resolver.resolve(s.host, std::to_string(s.port), tcp::resolver::numeric_service, ec);
    if (ec || found.empty())
        throw std::runtime_error("cannot listen on " + where + ": unknown host");
    const tcp::endpoint endpoint = *found.begin();
    tcp::acceptor& acceptor = m_impl->acceptor.emplace(*m_impl->loops[0]);
    acceptor.open(endpoint.protocol(), ec);
    if (!ec)
        acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec && s.reusePort) {
        const int on = 1;
        if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_REUSEPORT, &on, sizeof on) != 0)
            ec = error_code(errno, boost::system::system_category());
    }
    if (!ec)
        acceptor.bind(endpoint, ec);
    if (ec == asio::error::address_in_use)
        throw std::runtime_error("cannot listen on " + where +
                                 ": the address is in use (is another server running there?)");
    if (!ec)
        acceptor.listen(1024, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + where + ": " + ec.message());
    return acceptor.local_endpoint().port();
}

bool HttpServer::run() {
    Impl& impl = *m_impl;
    if (!impl.acceptor || impl.stopped)
        return false;
    asio::co_spawn(*impl.loops[0], impl.acceptLoop(), asio::detached);
    auto runLoop = [](asio::io_context& loop) {
        for (;;) {
            try {
                loop.run();
                return;
            } catch (const std::exception& e) {
                std::cerr << "sabora-server: " << e.what() << "\n";
            }
        }
    };
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < impl.loops.size(); ++i)
        threads.emplace_back(runLoop, std::ref(*impl.loops[i]));
    runLoop(*impl.loops[0]);
    for (std::thread& t : threads)
        t.join();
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
