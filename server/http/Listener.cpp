/*
 * Prepares what the server runs on and then runs it: a TLS context, one io_context per event loop,
 * a listening socket, and the threads that drive the loops. Accepted sockets are dealt out over
 * the loops in turn, and each stays tied to the io_context it was made on. The coroutine that
 * accepts and the function that runs the loops both borrow the same Loops vector, so it must
 * outlive both and keep its size. Setup errors are thrown to the caller, while a failed accept is
 * only retried after a pause.
 */
#include "server/http/Listener.h"

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <algorithm>
#include <iostream>
#include <stdexcept>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>

namespace sabora::server {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using boost::system::error_code;

// Many open connections need many descriptors: take the whole of what the system allows.
void raiseDescriptorLimit() {
    rlimit r{};
    // Lifts the soft limit to the hard one, which needs no privilege: soft 1024 with hard 4096
    // becomes 4096. If either call fails, the server goes on with the limit it had.
    if (getrlimit(RLIMIT_NOFILE, &r) == 0 && r.rlim_cur < r.rlim_max) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
}

// An exception from a handler leaves run() without stopping the context, so run() can be entered
// again and the other connections on the loop go on. Only a normal return, after a stop, ends the
// thread's work.
void runLoop(asio::io_context& loop) {
    for (;;) {
        try {
            loop.run();
            return;
        } catch (const std::exception& e) {
            std::cerr << "sabora-server: " << e.what() << "\n";
        }
    }
}

} // namespace

std::optional<asio::ssl::context> tlsOf(const HttpSettings& s) {
    if (s.tlsCert.empty() != s.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    if (s.tlsCert.empty())
        return std::nullopt;
    asio::ssl::context ctx(asio::ssl::context::tls_server);
    // With these versions off, TLS 1.2 is the oldest a client can negotiate.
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

Loops makeLoops(const HttpSettings& s) {
    // hardware_concurrency() may return 0 when the count is unknown. At least one loop must exist,
    // as runLoops takes loops[0] and acceptInTurn divides by the size.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t n = s.loops > 0 ? static_cast<std::size_t>(s.loops) : cores;
    Loops loops;
    for (std::size_t i = 0; i < n; ++i)
        loops.push_back(std::make_unique<asio::io_context>(1));
    return loops;
}

int listenOn(tcp::acceptor& acceptor, const HttpSettings& s) {
    const std::string where = s.host + ":" + std::to_string(s.port);
    raiseDescriptorLimit();
    error_code ec;
    tcp::resolver resolver(acceptor.get_executor());
    // Only the first address found is used, so a host name with several addresses listens on one
    // of them.
    const auto found =
        resolver.resolve(s.host, std::to_string(s.port), tcp::resolver::numeric_service, ec);
    if (ec || found.empty())
        throw std::runtime_error("cannot listen on " + where + ": unknown host");
    const tcp::endpoint endpoint = *found.begin();
    // From here each step runs only while ec is clear, so the first failure is the one reported
    // below.
    acceptor.open(endpoint.protocol(), ec);
    // Must be set before bind; it lets a restarted server take the port while old connections
    // still linger in TIME_WAIT.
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
    // Asked of the socket, since with port 0 the system has picked the number.
    return acceptor.local_endpoint().port();
}

asio::awaitable<void> acceptInTurn(tcp::acceptor& acceptor, const Loops& loops,
                                   std::function<void(tcp::socket, std::size_t)> accepted) {
    asio::steady_timer pause(acceptor.get_executor());
    for (std::size_t next = 0;; ++next) {
        // With 3 loops, sockets go to 0, 1, 2, 0 and so on; a failed accept uses up its turn too.
        const std::size_t i = next % loops.size();
        tcp::socket socket(*loops[i]);
        error_code ec;
        co_await acceptor.async_accept(socket, asio::redirect_error(asio::use_awaitable, ec));
        if (ec == asio::error::operation_aborted || !acceptor.is_open())
            co_return;
        if (!ec) {
            socket.set_option(tcp::no_delay(true), ec);
            // Replies are written at once where they fit; the flag is set here once, as it
            // costs a system call each time.
            socket.non_blocking(true, ec);
            // A socket that was not handed over is closed by its destructor at the end of this
            // turn.
            if (!ec)
                accepted(std::move(socket), i);
            continue;
        }
        // Out of descriptors, say: wait a moment instead of spinning.
        pause.expires_after(std::chrono::milliseconds(20));
        co_await pause.async_wait(asio::redirect_error(asio::use_awaitable, ec));
    }
}

// Errors go into ec and are dropped, so a socket the peer has already closed does not throw, and
// close runs even when shutdown fails.
void closeQuietly(tcp::socket& socket) {
    error_code ec;
    socket.shutdown(tcp::socket::shutdown_send, ec);
    socket.close(ec);
}

void runLoops(const Loops& loops) {
    // Each loop runs until it is stopped, however little it has to do meanwhile.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
    // Without a guard, run() would return as soon as a loop had nothing pending. The guards live
    // until this function returns, so every loop has to be stopped explicitly or the joins below
    // never finish.
    for (const auto& loop : loops)
        guards.push_back(asio::make_work_guard(*loop));
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < loops.size(); ++i)
        threads.emplace_back(runLoop, std::ref(*loops[i]));
    runLoop(*loops[0]);
    for (std::thread& t : threads)
        t.join();
}

} // namespace sabora::server
