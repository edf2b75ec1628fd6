#pragma once
// A real HTTP server on 127.0.0.1 and a free port, run on its own thread for the length of a
// test, plus a gate that holds a handler until the test lets it go.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace sabora::test {

class Gate {
public:
    // Called by a handler: note the arrival, then hold until opened.
    void pass();
    void open();
    // True once a handler has arrived, waiting at most `limit`.
    bool arrived(std::chrono::milliseconds limit = std::chrono::seconds(5));

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    bool m_arrived = false;
};

class LocalServer {
public:
    // `routes` sets the handlers; those that hold at the gate get it as the second argument.
    explicit LocalServer(const std::function<void(httplib::Server&, Gate&)>& routes);
    ~LocalServer();
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;

    std::string address(const std::string& path) const;
    // Opens before the server stops, so no handler is left hanging.
    Gate& gate() { return m_gate; }

private:
    Gate m_gate;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

// Answers the first request on 127.0.0.1 with exactly the bytes given, then closes the
// connection: replies no well-behaved server would send.
class RawReplyServer {
public:
    explicit RawReplyServer(std::string reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    std::string address() const;

private:
    void serveOne();

    std::string m_reply;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

// A port on 127.0.0.1 that nothing listens on.
int closedPort();

} // namespace sabora::test
