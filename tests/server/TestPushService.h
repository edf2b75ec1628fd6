#pragma once
// A push service on 127.0.0.1 that keeps every post, and a browser's side of a subscription
// (its key pair and secret), for the tests of notifications.
#include "TestServer.h"
#include "server/push/Keys.h"
#include "tests/support/LocalServer.h"

#include <openssl/rand.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sabora::test {

using server::push::base64Url;
using server::push::EcKey;

// A browser's side of a subscription: its key pair and secret.
struct BrowserKeys {
    EcKey key = EcKey::generate();
    std::string secret = randomSecret();

    std::string p256dh() const { return base64Url(key.point()); }
    std::string auth() const { return base64Url(secret); }
    std::string privateKey() const { return base64Url(key.scalar()); }

    static std::string randomSecret() {
        std::string s(16, '\0');
        RAND_bytes(reinterpret_cast<unsigned char*>(s.data()), 16);
        return s;
    }
};

struct Received {
    std::string path;
    std::string body;
    std::string authorization;
    std::string ttl;
    std::string encoding;
    std::int64_t at; // on the test's clock
};

// A push service on 127.0.0.1: takes every post, answers with the statuses set for its
// path in turn (201 once they run out).
class TestPushService {
public:
    explicit TestPushService(const ManualClock& clock)
        : m_clock(clock), m_server([this](httplib::Server& s, Gate&) {
              s.Post(R"(/sub/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(m_mutex);
                  m_received.push_back({req.path, req.body, req.get_header_value("Authorization"),
                                        req.get_header_value("TTL"),
                                        req.get_header_value("Content-Encoding"), m_clock.now()});
                  auto& answers = m_answers[req.path];
                  res.status = answers.empty() ? 201 : answers.front();
                  if (!answers.empty())
                      answers.erase(answers.begin());
                  m_changed.notify_all();
              });
          }) {}

    // http://127.0.0.1:PORT/sub/NAME; with byName, the same under the name localhost.
    std::string endpoint(const std::string& name, bool byName = false) const {
        std::string url = m_server.address("/sub/" + name);
        if (byName)
            url.replace(url.find("127.0.0.1"), 9, "localhost");
        return url;
    }
    std::string origin() const { return endpoint("").substr(0, endpoint("").find("/sub/")); }
    void answer(const std::string& name, std::vector<int> statuses) {
        std::lock_guard lock(m_mutex);
        m_answers["/sub/" + name] = std::move(statuses);
    }
    std::vector<Received> received() {
        std::lock_guard lock(m_mutex);
        return m_received;
    }
    // Waits for the count of posts (a guard against a hang, not a pause).
    bool waitFor(std::size_t count) {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(20),
                                  [&] { return m_received.size() >= count; });
    }

private:
    const ManualClock& m_clock;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<Received> m_received;
    std::map<std::string, std::vector<int>> m_answers;
    LocalServer m_server;
};

} // namespace sabora::test
