/*
 * Starts a real server process over a fresh store and puts an HTTP relay in front of it that
 * records what passes through. The constructor runs in a fixed order: fill the store, start the
 * server, read its port from its error output, start the relay on that port, then leave the error
 * stream to a copying thread. Requests arrive on the relay's own threads, so its list of exchanges
 * is shared under a mutex. Shutdown goes from the relay to the server to the copying thread.
 */
#include "tests/e2e/School.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace sabora::e2e {
RecordingRelay::RecordingRelay(int serverPort) : m_serverPort(serverPort) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) { relay(req, res); };
    m_server.Get(".*", handler);
    m_server.Post(".*", handler);
    m_server.set_tcp_nodelay(true);
    // The port is bound here, not in the thread, so port() is valid once the constructor returns;
    // listen_after_bind blocks until stop() and needs a thread of its own.
    m_port = m_server.bind_to_any_port("127.0.0.1");
    m_thread = std::thread([this] { m_server.listen_after_bind(); });
}

RecordingRelay::~RecordingRelay() {
    m_server.stop();
    m_thread.join();
}

void RecordingRelay::relay(const httplib::Request& req, httplib::Response& res) {
    httplib::Client upstream("127.0.0.1", m_serverPort);
    upstream.set_read_timeout(60, 0);
    httplib::Headers headers;
    if (req.has_header("Cookie"))
        headers.emplace("Cookie", req.get_header_value("Cookie"));
    // The target still has its query string, while the recorded path does not: "/a.php?x=1" is
    // forwarded whole but noted as "/a.php".
    const std::string target = req.target.empty() ? req.path : req.target;
    auto reply = req.method == "POST" ? upstream.Post(target.c_str(), headers, req.body,
                                                      req.get_header_value("Content-Type").c_str())
                                      : upstream.Get(target.c_str(), headers);
    // Locked only after the server has answered, so a slow request does not hold up others.
    // Exchanges are therefore in order of reply, and each is noted before the app receives its
    // answer.
    std::lock_guard lock(m_mutex);
    m_exchanges.push_back({req.method, req.path, req.body, reply ? reply->status : 502,
                           reply ? reply->body : std::string()});
    if (!reply) {
        res.status = 502;
        return;
    }
    res.status = reply->status;
    // Set-Cookie can occur several times, so every occurrence is added rather than one value being
    // looked up.
    for (const auto& [name, value] : reply->headers)
        if (name == "Set-Cookie")
            res.headers.emplace(name, value);
    res.set_content(reply->body, reply->get_header_value("Content-Type").c_str());
}

std::vector<Exchange> RecordingRelay::exchanges() const {
    std::lock_guard lock(m_mutex);
    return m_exchanges;
}

std::size_t RecordingRelay::count() const {
    std::lock_guard lock(m_mutex);
    return m_exchanges.size();
}

School::School(const std::string& store)
    : m_db(store == "sqlite" ? "sqlite:" + m_dir.path() + "/school.db" : store),
      m_logFile(m_dir.path() + "/server.log") {
    admin({"demo"});
    m_server = std::make_unique<test::ChildProcess>(
        test::Launch({SABORA_SERVER_BINARY, "serve", "--db", m_db, "--listen", "127.0.0.1:0",
                      "--hash-cost", "min"})
            .errors(test::Stream::pipe()));
    // Must finish before the copying thread starts: both read the same error stream, and this call
    // truncates the log that the thread then appends to.
    m_serverPort = awaitPort();
    m_relay = std::make_unique<RecordingRelay>(m_serverPort);
    // The rest of its errors as they come, so the server never waits on a full pipe.
    m_logCopy = std::thread([this] {
        std::ofstream log(m_logFile, std::ios::app);
        for (std::string line; m_server->readErrorLine(line);)
            log << line << "\n" << std::flush;
    });
}

School::~School() {
    m_relay.reset();
    m_server->kill(SIGTERM);
    if (m_logCopy.joinable())
        m_logCopy.join(); // the server's end closes its errors
    m_server->wait();
}

int School::awaitPort() {
    // In real time: the server is another process.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    const std::regex serving(R"(serving on [^\s]*:(\d+))");
    std::ofstream log(m_logFile);
    std::string line;
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        // The deadline covers the whole start, not each line: after 20 s of other output, 40 s are
        // left.
        if (left.count() <= 0 || !m_server->readErrorLine(line, left))
            throw std::runtime_error("sabora-server did not start: " + test::readFile(m_logFile));
        log << line << "\n" << std::flush;
        if (std::smatch m; std::regex_search(line, m, serving))
            return std::stoi(m[1]);
    }
}

std::string School::admin(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> argv{SABORA_SERVER_BINARY, "admin", "--db", m_db,
                                  "--hash-cost",        "min"};
    argv.insert(argv.end(), args.begin(), args.end());
    const test::Finished r = test::runToEnd(argv, input);
    if (r.status != 0)
        throw std::runtime_error("admin " + args.at(0) + " failed: " + r.errors);
    return r.output;
}

std::vector<std::string> School::issueCodes(const std::string& teacher, int count) {
    std::stringstream out(
        admin({"issue-codes", "--teacher", teacher, "--count", std::to_string(count)}));
    std::vector<std::string> codes;
    for (std::string line; std::getline(out, line);)
        if (!line.empty())
            codes.push_back(line);
    return codes;
}

std::string School::address() const {
    return "http://127.0.0.1:" + std::to_string(m_relay->port());
}

} // namespace sabora::e2e
