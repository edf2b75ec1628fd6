// The real binary under a write load, killed with SIGKILL: every write it answered is in the
// store afterwards.
#include "StoreTest.h"
#include "tests/support/ChildProcess.h"

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <set>
#include <thread>

namespace sabora::test {
namespace {

// Eight client threads enrol students over HTTP in a child server process while the test thread
// waits for enough replies, then kills the process and joins them. The mutex-guarded list of
// answered name and id pairs is all they hand over. Once the threads have ended, the test opens
// the store directly and looks up each pair, once for each store kind it is given.
class DurabilityTest : public EveryStore {};

TEST_P(DurabilityTest, NoAnsweredWriteIsLostWhenTheServerIsKilled) {
    TestStore store(GetParam());
    const std::string binary = SABORA_SERVER_BINARY;
    ASSERT_EQ(runToEnd({binary, "admin", "--db", store.url(), "--hash-cost", "min", "demo"}).status,
              0);
    ChildProcess server(Launch({binary, "serve", "--db", store.url(), "--listen", "127.0.0.1:0",
                                "--hash-cost", "min", "--threads", "32"})
                            .errors(Stream::pipe()));
    std::string line;
    int port = 0;
    while (port == 0 && server.readErrorLine(line))
        if (const auto at = line.find("serving on 127.0.0.1:"); at != std::string::npos)
            port = std::stoi(line.substr(at + 21));
    ASSERT_NE(port, 0) << "the server did not start: " << line;

    Browser staff(port);
    const Reply login = staff.post("/Verify_Credentials.php",
                                   {{"UserName", "demo.staff"}, {"Password", "staff123"}});
    const std::string admin = login.body.substr(0, login.body.find('%'));
    ASSERT_FALSE(admin.empty());

    // Writers enrol students until the server goes; each answered enrolment is remembered.
    std::mutex mutex;
    std::condition_variable progress;
    std::vector<std::pair<std::string, std::string>> answered; // name, id
    std::vector<std::thread> writers;
    for (int w = 0; w < 8; ++w)
        writers.emplace_back([&, w] {
            // A copy for each writer, so no two threads use one Browser at once.
            Browser b = staff;
            for (int n = 0;; ++n) {
                const std::string name = "w" + std::to_string(w) + "-" + std::to_string(n);
                const Reply r = b.post("/Add_Student.php", {{"Name", name},
                                                            {"Phone_Number", "01000000000"},
                                                            {"Quiz", "7"},
                                                            {"Center", "C"},
                                                            {"AdminID", admin}});
                // The only way out of the loop: a write the kill left unanswered is not recorded,
                // whether or not it was stored.
                if (r.status != 200)
                    return;
                std::lock_guard lock(mutex);
                answered.emplace_back(name, r.body);
                progress.notify_all();
            }
        });
    {
        std::unique_lock lock(mutex);
        progress.wait(lock, [&] { return answered.size() >= 300; });
    }
    server.kill(SIGKILL);
    // After the joins nothing else touches answered, so it is read below without the lock.
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(server.wait(), 128 + SIGKILL);

    auto db = server::openDb(store.url(), 1);
    const server::Rows rows = db->read([](server::Connection& c) {
        // The join needs the quiz mark as well, so an account stored without it counts as lost.
        return c.exec("SELECT a.name, a.id FROM accounts a JOIN marks m ON m.student_id = a.id "
                      "AND m.mark_key = 'Quiz1_1' WHERE a.name LIKE 'w%'");
    });
    std::set<std::pair<std::string, std::string>> stored;
    for (std::size_t i = 0; i < rows.rows.size(); ++i)
        stored.emplace(rows.text(i, 0), rows.text(i, 1));
    std::size_t lost = 0;
    for (const auto& w : answered)
        lost += stored.count(w) == 0;
    EXPECT_EQ(lost, 0u) << "of " << answered.size() << " answered writes";
    EXPECT_GE(answered.size(), 300u);
}

SABORA_ON_EVERY_STORE(DurabilityTest);

} // namespace
} // namespace sabora::test
