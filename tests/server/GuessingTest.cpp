// Guessing limits under real concurrent requests: every guess is counted before it is checked,
// per user name and client address, with a ceiling per user name.
#include "StoreTest.h"
#include "tests/support/ChildProcess.h"

#include <functional>
#include <latch>
#include <thread>

namespace sabora::test {
namespace {

// One kind of guess: the form of a wrong try, the form of the right one, and how the right one
// reads when it was accepted.
struct Guess {
    const char* name;
    std::string path;
    std::function<Fields(int attempt)> wrong;
    Fields right;
    std::function<bool(const Reply&)> accepted;
};

Fields loginForm(const std::string& user, const std::string& password) {
    return {{"UserName", user}, {"Password", password}};
}

Fields recoveryForm(std::int64_t id, const std::string& answer) {
    return {{"UserName", "mona"},
            {"StudnetPhoneNuber", "01012345678"},
            {"ParentPhoneNuber", "01087654321"},
            {"ID", std::to_string(id)},
            {"SQ", "First school?"},
            {"SQA", answer}};
}

Guess loginGuess() {
    return {"login", "/Verify_Credentials.php",
            [](int i) { return loginForm("mona", "wrong" + std::to_string(i)); },
            loginForm("mona", "secret123"),
            [](const Reply& r) {
                return r.status == 200 && r.body != "Not match found!" &&
                       r.body != "Sign-in slowed";
            }};
}

Guess recoveryGuess(std::int64_t id) {
    return {"recovery", "/ForgotPassword.php",
            [id](int i) { return recoveryForm(id, "river" + std::to_string(i)); },
            recoveryForm(id, "Nile"), [](const Reply& r) { return r.body == "VALID"; }};
}

// Sends every form at once, each from its own connection; the replies in the order given.
std::vector<Reply> atOnce(const std::vector<Browser>& browsers, const std::string& path,
                          const std::vector<Fields>& forms) {
    std::vector<Reply> replies(forms.size());
    std::latch start(static_cast<std::ptrdiff_t>(forms.size()));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < forms.size(); ++i)
        threads.emplace_back([&, i] {
            Browser b = browsers[i % browsers.size()];
            start.arrive_and_wait();
            replies[i] = b.post(path, forms[i]);
        });
    for (auto& t : threads)
        t.join();
    return replies;
}

// Sixty guesses at once, the right one 46th: at most ten are checked.
std::vector<Fields> burst(const Guess& g) {
    std::vector<Fields> forms;
    for (int i = 0; i < 60; ++i)
        forms.push_back(i == 45 ? g.right : g.wrong(i));
    return forms;
}

std::int64_t failuresRecorded(TestServer& s, const std::string& subject) {
    return s.db().read([&](server::Connection& c) {
        return c
            .exec("SELECT COUNT(*) FROM attempts WHERE subject = $1 AND at > $2",
                  {subject, s.clock().now() - 15 * 60})
            .integer(0, 0);
    });
}

Browser from(const TestServer& s, const std::string& address) {
    Browser b = s.browser();
    b.setSourceAddress(address);
    return b;
}

class GuessingTest : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        if (IsSkipped())
            return;
        m_id = server().student("mona").second;
    }
    std::vector<Guess> guesses() const { return {loginGuess(), recoveryGuess(m_id)}; }
    std::int64_t m_id = 0;
};

TEST_P(GuessingTest, ParallelGuessesAreCountedBeforeAnyIsChecked) {
    for (const Guess& g : guesses()) {
        atOnce({server().browser()}, g.path, burst(g));
        // Never more wrong guesses checked than the limit allows (a right one gives its place
        // back, so it may be among them or not).
        EXPECT_LE(failuresRecorded(server(), "mona"), 10) << g.name;
        server().clock().advance(15 * 60 + 1);
        EXPECT_TRUE(g.accepted(server().browser().post(g.path, g.right))) << g.name;
    }
}

TEST_P(GuessingTest, TenFailuresBlockOneClientOnlyAndTheCeilingBlocksTheName) {
    for (const Guess& g : guesses()) {
        Browser attacker = from(server(), "127.0.0.2");
        for (int i = 0; i < 10; ++i)
            attacker.post(g.path, g.wrong(i));
        EXPECT_FALSE(g.accepted(attacker.post(g.path, g.right))) << g.name;
        EXPECT_TRUE(g.accepted(from(server(), "127.0.0.3").post(g.path, g.right))) << g.name;
        // A spread-out attack, ten clients at ten guesses each, reaches the name's ceiling.
        for (int client = 4; client < 14; ++client) {
            Browser b = from(server(), "127.0.0." + std::to_string(client));
            for (int i = 0; i < 10; ++i)
                b.post(g.path, g.wrong(i));
        }
        EXPECT_FALSE(g.accepted(from(server(), "127.0.0.99").post(g.path, g.right))) << g.name;
        server().clock().advance(15 * 60 + 1);
        EXPECT_TRUE(g.accepted(from(server(), "127.0.0.99").post(g.path, g.right))) << g.name;
    }
}

TEST_P(GuessingTest, ParallelWrongCodesAreCountedBeforeAnyIsChecked) {
    server().addTeacher("Teacher_Alpha", "Physics");
    Browser student = server().browser();
    ASSERT_NE(student.post("/Verify_Credentials.php", loginForm("mona", "secret123")).body,
              "Not match found!");
    const std::string code = server().issueCodes("Teacher_Alpha", 1).at(0);
    std::vector<Fields> forms;
    for (int i = 0; i < 60; ++i)
        forms.push_back({{"Code", i == 45 ? code : "WRONG" + std::to_string(i)},
                         {"Teacher", "Teacher_Alpha"},
                         {"ID", std::to_string(m_id)}});
    atOnce({student}, "/Check_Code.php", forms);
    EXPECT_LE(failuresRecorded(server(), std::to_string(m_id)), 10);
}

SABORA_ON_EVERY_STORE(GuessingTest);

// Two server processes on one PostgreSQL database share the limit: it holds for the school.
class SharedLimitTest : public EveryStore {};

int startedPort(ChildProcess& server) {
    std::string line;
    while (server.readErrorLine(line))
        if (const auto at = line.find("serving on 127.0.0.1:"); at != std::string::npos)
            return std::stoi(line.substr(at + 21));
    return 0;
}

TEST_P(SharedLimitTest, GuessesSplitOverTwoServersAreCountedOnce) {
    TestStore store(GetParam());
    const std::string binary = SABORA_SERVER_BINARY;
    ASSERT_EQ(runToEnd({binary, "admin", "--db", store.url(), "--hash-cost", "min", "demo"}).status,
              0);
    auto serve = [&] {
        return std::make_unique<ChildProcess>(
            Launch({binary, "serve", "--db", store.url(), "--listen", "127.0.0.1:0", "--hash-cost",
                    "min", "--threads", "32", "--db-connections", "16"})
                .errors(Stream::pipe()));
    };
    auto first = serve();
    auto second = serve();
    const int ports[] = {startedPort(*first), startedPort(*second)};
    ASSERT_NE(ports[0], 0);
    ASSERT_NE(ports[1], 0);
    std::vector<Fields> forms;
    for (int i = 0; i < 60; ++i)
        forms.push_back(
            loginForm("demo.student", i == 45 ? "student123" : "wrong" + std::to_string(i)));
    atOnce({Browser(ports[0]), Browser(ports[1])}, "/Verify_Credentials.php", forms);
    auto db = server::openDb(store.url(), 1);
    const std::int64_t recorded = db->read([](server::Connection& c) {
        return c.exec("SELECT COUNT(*) FROM attempts WHERE subject = 'demo.student'").integer(0, 0);
    });
    EXPECT_LE(recorded, 10);
}

INSTANTIATE_TEST_SUITE_P(Stores, SharedLimitTest, ::testing::Values(StoreKind::Postgres),
                         [](const ::testing::TestParamInfo<StoreKind>& param) {
                             return storeName(param.param);
                         });

} // namespace
} // namespace sabora::test
