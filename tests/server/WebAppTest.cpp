// The browser app's files over real HTTP from the real server: a browser that already holds a
// file asks with its ETag and gets 304 without a body, on a connection that stays usable.
#include "RawClient.h"
#include "tests/support/ChildProcess.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

namespace sabora::test {
namespace {

// A page long enough for gzip to make it smaller.
std::string page() {
    std::string text = "<!doctype html><title>Sabora</title>\n";
    for (int i = 0; i < 40; ++i)
        text += "<p>line " + std::to_string(i) + " of the page</p>\n";
    return text;
}

// sabora-server over a fresh SQLite store, serving a small app folder under /app/.
class WebAppServer {
public:
    WebAppServer()
        : m_server(Launch({SABORA_SERVER_BINARY, "serve", "--db", "sqlite:" + m_dir.path() + "/db",
                           "--listen", "127.0.0.1:0", "--hash-cost", "min", "--web", app()})
                       .errors(Stream::pipe())) {
        const std::regex serving(R"(serving on 127\.0\.0\.1:(\d+))");
        for (std::string line;
             m_port == 0 && m_server.readErrorLine(line, std::chrono::seconds(30));) {
            std::smatch found;
            if (std::regex_search(line, found, serving))
                m_port = std::stoi(found[1]);
        }
    }
    int port() const { return m_port; }

private:
    std::string app() {
        const std::string folder = m_dir.path() + "/app";
        std::filesystem::create_directory(folder);
        std::ofstream(folder + "/index.html") << page();
        return folder;
    }

    TempDir m_dir;
    ChildProcess m_server;
    int m_port = 0;
};

std::string headerOf(const RawReply& reply, const std::string& name) {
    const std::regex line("\r\n" + name + ": ([^\r]*)", std::regex::icase);
    std::smatch found;
    return std::regex_search(reply.head, found, line) ? found[1].str() : std::string();
}

std::string get(const std::string& path, const std::string& extra = {}) {
    return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra + "\r\n";
}

TEST(WebAppTest, ASecondGetWithTheETagAnswersNotModifiedWithNoBody) {
    WebAppServer server;
    ASSERT_NE(server.port(), 0);
    RawClient client(server.port());
    ASSERT_TRUE(client.connected());
    client.send(get("/app/"));
    const auto first = client.replies(1);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].status, 200);
    EXPECT_EQ(first[0].body, page());
    EXPECT_EQ(headerOf(first[0], "Cache-Control"), "no-cache");
    const std::string etag = headerOf(first[0], "ETag");
    ASSERT_FALSE(etag.empty());

    // The 304 and then a third request on the same connection: had the 304 carried any body
    // bytes, the third reply would not read back whole.
    client.send(get("/app/index.html", "If-None-Match: " + etag + "\r\n") + get("/app/"));
    const auto next = client.replies(2);
    ASSERT_EQ(next.size(), 2u);
    EXPECT_EQ(next[0].status, 304);
    EXPECT_EQ(next[0].body, "");
    EXPECT_EQ(headerOf(next[0], "ETag"), etag);
    // A length, if any, only that of the 200 it stands for.
    EXPECT_EQ(headerOf(next[0], "Content-Length"), std::to_string(page().size()));
    EXPECT_EQ(next[1].status, 200);
    EXPECT_EQ(next[1].body, first[0].body);
}

TEST(WebAppTest, TheAppsFilesTravelCompressedToAClientThatAcceptsGzip) {
    WebAppServer server;
    ASSERT_NE(server.port(), 0);
    RawClient client(server.port());
    client.send(get("/app/", "Accept-Encoding: br, gzip\r\n") + get("/app/"));
    const auto replies = client.replies(2);
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(headerOf(replies[0], "Content-Encoding"), "gzip");
    EXPECT_EQ(headerOf(replies[0], "Vary"), "Accept-Encoding");
    EXPECT_EQ(replies[0].body.substr(0, 2), "\x1f\x8b"); // gzip's magic
    EXPECT_EQ(headerOf(replies[1], "Content-Encoding"), "");
    EXPECT_NE(headerOf(replies[0], "ETag"), headerOf(replies[1], "ETag"));
}

} // namespace
} // namespace sabora::test
