// Load shapes that wrk does not give, for scripts/bench.sh:
//   http_load fair PORT CONNECTIONS SECONDS REQUEST_FILE
//     keeps CONNECTIONS keep-alive connections busy with the request and prints how many
//     replies the least and the median served connection got, and the time from a request's
//     send to its whole reply (median, 99th percentile, slowest).
//   http_load crowd PORT IDLE SLOW SECONDS REQUEST_FILE
//     holds IDLE silent connections and SLOW ones that send a byte a second, and meanwhile
//     times the request on fresh connections; prints the median and the slowest time.
// REQUEST_FILE holds the raw bytes of one HTTP/1.1 request.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Returns a connected loopback socket that the caller must close, or -1 when the connection could
// not be made, so callers test for a negative value before using it.
int connectTo(int port, bool nonBlocking) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Without TCP_NODELAY the kernel could hold back small writes, which would distort the
    // latencies and bunch up the slow clients' single bytes.
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    // Non-blocking mode is set only after connect() has finished. Set earlier, connect() would
    // return at once with EINPROGRESS, and the check above would take that for a failure.
    if (nonBlocking)
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    return fd;
}

// The length of the first whole reply in text, or 0 while it is incomplete.
std::size_t replyLength(const std::string& text) {
    // For "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok" the blank line is found at 34, so the
    // whole reply is 34 + 4 + 2 = 40 bytes. Bytes past that belong to the next reply and stay with
    // the caller.
    const auto end = text.find("\r\n\r\n");
    if (end == std::string::npos)
        return 0;
    std::size_t length = 0;
    // Starting at the first newline skips the status line. The header name and its colon take 15
    // characters from at + 1, so the number is parsed from at + 16, where stoul skips the space.
    // Without this header the body counts as empty.
    for (std::size_t at = text.find('\n'); at < end; at = text.find('\n', at + 1))
        if (strncasecmp(text.c_str() + at + 1, "content-length:", 15) == 0)
            length = std::stoul(text.substr(at + 16));
    return text.size() >= end + 4 + length ? end + 4 + length : 0;
}

// One keep-alive connection with at most one request under way, which is why a single sent time is
// enough. The in buffer holds bytes received but not yet counted as a whole reply. There is no
// destructor, so fd has to be closed by hand.
struct Conn {
    int fd = -1;
    std::string in;
    long served = 0;
    bool failed = false;
    Clock::time_point sent;
};

// Each reply's time since its request was sent, in microseconds.
using Latencies = std::vector<std::uint32_t>;

void sendRequest(Conn& c, const std::string& request) {
    // The time is taken before send(), so the cost of sending is part of the latency. MSG_NOSIGNAL
    // keeps a connection closed by the server from ending the process with SIGPIPE; fairShare
    // notices the close when it next reads.
    c.sent = Clock::now();
    send(c.fd, request.data(), request.size(), MSG_NOSIGNAL);
}

// One thread's share of the fair load: its own epoll over its connections.
void fairShare(std::vector<Conn>& conns, const std::string& request, Clock::time_point until,
               Latencies& latencies) {
    const int ep = epoll_create1(0);
    for (std::size_t i = 0; i < conns.size(); ++i) {
        epoll_event e{};
        e.events = EPOLLIN;
        // The event carries the index into conns rather than the descriptor, so the loop below
        // reaches the connection's state directly.
        e.data.u64 = i;
        epoll_ctl(ep, EPOLL_CTL_ADD, conns[i].fd, &e);
        sendRequest(conns[i], request);
    }
    std::vector<epoll_event> events(256);
    char buffer[65536];
    while (Clock::now() < until) {
        // The 100 ms limit lets the loop look at the deadline even when no reply arrives. Epoll is
        // level-triggered here, so whatever one recv() leaves behind is reported again by the next
        // wait.
        const int n = epoll_wait(ep, events.data(), static_cast<int>(events.size()), 100);
        for (int k = 0; k < n; ++k) {
            Conn& c = conns[events[static_cast<std::size_t>(k)].data.u64];
            const ssize_t got = recv(c.fd, buffer, sizeof buffer, 0);
            if (got <= 0) {
                c.failed = true;
                // A closed socket stays readable, so leaving it in the epoll set would wake every
                // later wait. The descriptor itself stays open until fair() closes it after the
                // join.
                epoll_ctl(ep, EPOLL_CTL_DEL, c.fd, nullptr);
                continue;
            }
            c.in.append(buffer, static_cast<std::size_t>(got));
            // A reply may come in several pieces, so it counts only once complete. The next
            // request goes out only then, so a connection's count shows how often the server got
            // round to it.
            while (const std::size_t length = replyLength(c.in)) {
                c.in.erase(0, length);
                ++c.served;
                const auto took =
                    std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - c.sent);
                latencies.push_back(static_cast<std::uint32_t>(took.count()));
                sendRequest(c, request);
            }
        }
    }
    close(ep);
}

// Needs at least one connection and a nonzero number of seconds, since the summary reads the first
// served count and divides by the duration.
int fair(int port, int count, int seconds, const std::string& request) {
    std::vector<Conn> conns(static_cast<std::size_t>(count));
    for (Conn& c : conns)
        if ((c.fd = connectTo(port, true)) < 0) {
            std::fprintf(stderr, "http_load: cannot connect\n");
            return 1;
        }
    // The deadline is set once all connections stand, so the time spent connecting does not
    // shorten the run.
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    const std::size_t threads = 4;
    std::vector<std::vector<Conn>> shares(threads);
    // Connections are dealt out in turn: 10 of them give shares of 3, 3, 2 and 2. Each thread then
    // works on its own share and its own latency list, so no lock is needed, and the results are
    // read only after the join.
    for (std::size_t i = 0; i < conns.size(); ++i)
        shares[i % threads].push_back(std::move(conns[i]));
    std::vector<Latencies> latencies(threads);
    std::vector<std::thread> running;
    for (std::size_t i = 0; i < threads; ++i)
        running.emplace_back(fairShare, std::ref(shares[i]), std::cref(request), until,
                             std::ref(latencies[i]));
    for (auto& t : running)
        t.join();
    Latencies all;
    for (const Latencies& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    // Takes the sorted value at the rank rounded down and turns microseconds into milliseconds.
    // With 200 replies, p99 is index 197 (0.99 * 199 = 197.01) and p50 is index 99.
    const auto at = [&all](double q) {
        return all.empty()
                   ? 0.0
                   : all[static_cast<std::size_t>(q * static_cast<double>(all.size() - 1))] /
                         1000.0;
    };
    std::vector<long> served;
    int failed = 0;
    for (auto& share : shares)
        for (Conn& c : share) {
            served.push_back(c.served);
            failed += c.failed;
            close(c.fd);
        }
    std::sort(served.begin(), served.end());
    long total = 0;
    for (long s : served)
        total += s;
    std::printf("connections %d served %ld fewest %ld median %ld most %ld closed %d "
                "requests/s %ld latency p50 %.2f ms p99 %.2f ms max %.2f ms\n",
                count,
                static_cast<long>(
                    std::count_if(served.begin(), served.end(), [](long s) { return s > 0; })),
                served.front(), served[served.size() / 2], served.back(), failed, total / seconds,
                at(0.5), at(0.99), at(1.0));
    return 0;
}

// One request on a fresh connection; its time in milliseconds, or -1 without a reply.
double timedRequest(int port, const std::string& request) {
    // The clock starts before connecting, so a server slow to accept new connections shows up in
    // the result.
    const auto start = Clock::now();
    const int fd = connectTo(port, false);
    if (fd < 0)
        return -1;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string in;
    char buffer[65536];
    bool whole = false;
    while (!whole) {
        // The socket is blocking, so poll() bounds each wait for more bytes to 5 seconds. A reply
        // that keeps trickling in can take longer than that in total.
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 5000) <= 0)
            break;
        const ssize_t got = recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        in.append(buffer, static_cast<std::size_t>(got));
        whole = replyLength(in) > 0;
    }
    close(fd);
    // A complete reply with any status other than 200 counts as a failure too, so quick error
    // replies cannot improve the times.
    if (!whole || in.compare(0, 12, "HTTP/1.1 200") != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int crowd(int port, int idle, int slow, int seconds, const std::string& request) {
    std::vector<int> idleFds, slowFds;
    for (int i = 0; i < idle; ++i)
        idleFds.push_back(connectTo(port, true));
    // The declared body is 100000 bytes, so at a byte a second the request would take more than 27
    // hours and stays unfinished throughout any shorter run.
    const std::string drip = "POST /Get_Contacts.php HTTP/1.1\r\nHost: x\r\nContent-Length: "
                             "100000\r\n\r\n" +
                             std::string(100000, 'x');
    std::vector<std::size_t> dripped(static_cast<std::size_t>(slow), 0);
    for (int i = 0; i < slow; ++i)
        slowFds.push_back(connectTo(port, true));
    // Until the join, slowFds and dripped belong to the slow clients' thread; done is the only
    // variable both threads use.
    std::atomic<bool> done{false};
    // The slow clients: a byte a second each; one the server closed comes back.
    std::thread slowClients([&] {
        long reconnects = 0;
        while (!done) {
            for (std::size_t i = 0; i < slowFds.size(); ++i) {
                char c;
                // Peeking returns 0 once the server has closed its side, and a negative value
                // while the connection is merely quiet, so only 0 counts as closed. The descriptor
                // is tested first, so one that failed to connect is never read or written and is
                // tried again on the next round.
                const bool closed =
                    slowFds[i] < 0 || recv(slowFds[i], &c, 1, MSG_PEEK) == 0 ||
                    send(slowFds[i], drip.data() + dripped[i] % drip.size(), 1, MSG_NOSIGNAL) < 0;
                if (closed) {
                    if (slowFds[i] >= 0)
                        close(slowFds[i]);
                    slowFds[i] = connectTo(port, true);
                    // A new connection has to start again from the request line, not from the
                    // middle of the old request.
                    dripped[i] = 0;
                    ++reconnects;
                } else {
                    ++dripped[i];
                }
            }
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        std::printf("slow clients came back %ld times\n", reconnects);
    });
    std::vector<double> times;
    int failed = 0;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        const double ms = timedRequest(port, request);
        if (ms < 0)
            ++failed;
        else
            times.push_back(ms);
        // Requests go one at a time with a pause between them, so they sample the server's
        // response under the crowd without adding much load themselves.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    done = true;
    // The join can take about a second, because the thread sees done only after its sleep. Only
    // then may its sockets be closed here.
    slowClients.join();
    int stillOpen = 0;
    for (int fd : idleFds) {
        char c;
        // An idle connection counts as still open only if peeking finds nothing to read yet
        // (EAGAIN). One that the server closed or sent something to does not count.
        stillOpen += fd >= 0 && recv(fd, &c, 1, MSG_PEEK) < 0 && errno == EAGAIN;
        close(fd);
    }
    for (int fd : slowFds)
        if (fd >= 0)
            close(fd);
    std::sort(times.begin(), times.end());
    if (times.empty()) {
        std::printf("requests 0 failed %d\n", failed);
        return 1;
    }
    std::printf("requests %zu failed %d median-ms %.2f slowest-ms %.2f idle-still-open %d\n",
                times.size(), failed, times[times.size() / 2], times.back(), stillOpen);
    return failed == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Each connection takes a descriptor, so the soft limit is raised to the hard one before any
    // socket is opened. If that fails the run goes on, and a limit that is too low shows up as
    // failed connections.
    rlimit r{};
    if (getrlimit(RLIMIT_NOFILE, &r) == 0) {
        r.rlim_cur = r.rlim_max;
        setrlimit(RLIMIT_NOFILE, &r);
    }
    const std::vector<std::string> a(argv + 1, argv + argc);
    auto requestOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    // The argument count includes the mode word. Anything that matches neither form exits with 2,
    // which sets wrong usage apart from the 1 of a failed run.
    if (a.size() == 5 && a[0] == "fair")
        return fair(std::stoi(a[1]), std::stoi(a[2]), std::stoi(a[3]), requestOf(a[4]));
    if (a.size() == 6 && a[0] == "crowd")
        return crowd(std::stoi(a[1]), std::stoi(a[2]), std::stoi(a[3]), std::stoi(a[4]),
                     requestOf(a[5]));
    std::fprintf(stderr, "usage: http_load fair PORT CONNECTIONS SECONDS REQUEST_FILE\n"
                         "       http_load crowd PORT IDLE SLOW SECONDS REQUEST_FILE\n");
    return 2;
}
