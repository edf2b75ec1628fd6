// sabora-server serve with notifications: the signing key is made at the first start and kept,
// and a subject that is no contact address is refused.
#include "StoreTest.h"
#include "server/store/Migrations.h"
#include "tests/support/ChildProcess.h"

#include <csignal>

namespace sabora::test {
namespace {

class PushServeTest : public EveryStore {
protected:
    // Starts the server, stops it once it serves; whether it served.
    static bool serveOnce(const std::string& url, const std::vector<std::string>& options) {
        std::vector<std::string> argv{
            SABORA_SERVER_BINARY, "serve", "--db",         url, "--listen", "127.0.0.1:0",
            "--hash-cost",        "min",   "--hash-slots", "1"};
        argv.insert(argv.end(), options.begin(), options.end());
        ChildProcess server(Launch(argv).errors(Stream::pipe()));
        for (std::string line; server.readErrorLine(line);)
            if (line.find("serving on") != std::string::npos) {
                server.kill(SIGTERM);
                server.wait();
                return true;
            }
        server.wait();
        return false;
    }
    static server::Rows keys(const std::string& url) {
        auto db = server::openDb(url, 1);
        return db->read(
            [](server::Connection& c) { return c.exec("SELECT public_key FROM push_keys"); });
    }
};

TEST_P(PushServeTest, TheSigningKeyIsMadeAtTheFirstStartAndKept) {
    TestStore store(GetParam());
    const std::vector<std::string> options{"--push-subject", "mailto:office@school.example",
                                           "--allow-local-push"};
    EXPECT_TRUE(serveOnce(store.url(), options));
    const server::Rows first = keys(store.url());
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_TRUE(serveOnce(store.url(), {}));
    EXPECT_EQ(keys(store.url()).text(0, 0), first.text(0, 0));
    EXPECT_FALSE(serveOnce(store.url(), {"--push-subject", "office@school.example"}));
}

SABORA_ON_EVERY_STORE(PushServeTest);

} // namespace
} // namespace sabora::test
