#pragma once
// A school for the end-to-end tests: the real sabora-server over a fresh store with the demo
// data, and in front of it a recording relay through which the app talks, so a test can tell
// which exchanges the app made.
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <httplib.h>

#include "tests/support/ChildProcess.h"

namespace sabora::e2e {

struct Exchange {
    std::string method;
    std::string path; // "/Student_Mode.php"
    std::string body;
    int status = 0;
    std::string reply;
};

// Passes every request on to the server unchanged, cookies included, and notes it.
class RecordingRelay {
public:
    explicit RecordingRelay(int serverPort);
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    int port() const { return m_port; }
    std::vector<Exchange> exchanges() const;
    std::size_t count() const;

private:
    void relay(const httplib::Request& req, httplib::Response& res);

    int m_serverPort;
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<Exchange> m_exchanges;
};

class School {
public:
    // `store` is "sqlite" or a PostgreSQL URL.
    explicit School(const std::string& store = "sqlite");
    ~School();

    // `sabora-server admin --db STORE args...`; throws when it fails.
    std::string admin(const std::vector<std::string>& args, const std::string& input = {});
    std::vector<std::string> issueCodes(const std::string& teacher, int count);

    int serverPort() const { return m_serverPort; }
    // The address the app is given: the relay's.
    std::string address() const;
    RecordingRelay& relay() { return *m_relay; }
    // The server's standard error, copied as it comes.
    const std::string& log() const { return m_logFile; }

private:
    // Reads the server's errors into the log up to the line that names its port.
    int awaitPort();

    test::TempDir m_dir;
    std::string m_db;
    std::string m_logFile;
    std::unique_ptr<test::ChildProcess> m_server;
    std::thread m_logCopy;
    int m_serverPort = 0;
    std::unique_ptr<RecordingRelay> m_relay;
};

} // namespace sabora::e2e
