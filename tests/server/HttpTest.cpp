// The transport over real sockets: requests answered in order, ambiguous framing refused, the
// body bound exact, slow, idle and surplus clients kept from holding anyone else out.
#include "RawClient.h"
#include "StoreTest.h"
#include "server/http/Ceilings.h"
#include "tests/support/ChildProcess.h"
#include "wire/Endpoints.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <tuple>

namespace sabora::test {
namespace {

using namespace std::chrono_literals;

// A transport whose loops hand every request to a worker, where answer replies.
server::LoopHandlerFactory
onWorkers(std::function<server::HttpReply(const server::HttpRequest&)> answer) {
    struct ToWorkers final : server::LoopHandler {
        explicit ToWorkers(std::function<server::HttpReply(const server::HttpRequest&)> a)
            : m_answer(std::move(a)) {}
        server::Dispatch dispatch(const server::HttpRequest& r) override {
            return server::OnWorker{[this, &r] { return m_answer(r); }, false};
        }
        std::function<server::HttpReply(const server::HttpRequest&)> m_answer;
    };
    return [answer = std::move(answer)](boost::asio::io_context&) {
        return std::make_unique<ToWorkers>(answer);
    };
}

constexpr const char* kPicture = "cGljdHVyZQ==";

class HttpTest : public ::testing::Test {
protected:
    TestServer& start(server::Listen listen = TestServer::listenDefaults()) {
        m_server =
            std::make_unique<TestServer>(StoreKind::Sqlite, server::Settings{}, kPicture, listen);
        return *m_server;
    }
    int port() const { return m_server->port(); }
    RawClient connect(const char* from = "127.0.0.1") { return RawClient(port(), from); }

    std::unique_ptr<TestServer> m_server;
};

std::string post(const std::string& path, const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n" + body;
}

std::string postForm(const std::string& path, const std::string& body) {
    return post(path, "Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

const std::string kProbe = "GET / HTTP/1.1\r\nHost: x\r\n\r\n";

TEST_F(HttpTest, PipelinedRequestsAreAnsweredInOrderOnOneConnection) {
    start();
    RawClient c = connect();
    c.send(kProbe + "GET /index.php HTTP/1.1\r\nHost: x\r\n\r\n" +
           postForm("/Get_Contacts.php", "teacher=nobody") + postForm("/No_Such.php", "a=b") +
           kProbe);
    const std::vector<RawReply> r = c.replies(5);
    ASSERT_EQ(r.size(), 5u);
    const std::pair<int, std::string> expected[] = {{200, "ok"},
                                                    {200, kPicture},
                                                    {404, "No such teacher."},
                                                    {404, "No such endpoint."},
                                                    {200, "ok"}};
    for (std::size_t i = 0; i < r.size(); ++i) {
        EXPECT_EQ(r[i].status, expected[i].first) << i;
        EXPECT_EQ(r[i].body, expected[i].second) << i;
    }
    EXPECT_FALSE(c.closedWithin(0ms));
}

TEST_F(HttpTest, AmbiguousOrMalformedFramingIsRefusedAndNothingAfterItIsRead) {
    TestServer& s = start();
    const std::string before = s.snapshot();
    const char* framings[] = {
        "Content-Length: 6\r\nContent-Length: 7\r\n",
        "Content-Length: 6, 7\r\n",
        "Content-Length: 6\r\nTransfer-Encoding: chunked\r\n",
        "Transfer-Encoding: chunked\r\nContent-Length: 6\r\n",
        "Content-Length: six\r\n",
        "Content-Length: -6\r\n",
        "Content-Length: 6 7\r\n",
        "Transfer-Encoding: gzip\r\n",
        "Transfer-Encoding: chunked, gzip\r\n",
    };
    for (const char* framing : framings) {
        RawClient c = connect();
        // What follows the refused request would be a second, smuggled request to a reader
        // that framed the first one differently.
        c.send(post("/Check_Code.php", framing, "0\r\n\r\nCode=x") + kProbe);
        const std::vector<RawReply> r = c.replies(2);
        ASSERT_EQ(r.size(), 1u) << framing;
        EXPECT_EQ(r[0].status, 400) << framing;
        EXPECT_TRUE(c.closedWithin(5s)) << framing;
    }
    EXPECT_EQ(s.snapshot(), before);
    // Framing that reads one way only is served: chunked, and a repeated equal length.
    RawClient c = connect();
    c.send(post("/Get_Contacts.php", "Transfer-Encoding: chunked\r\n",
                "7\r\nteacher\r\n7\r\n=nobody\r\n0\r\n\r\n") +
           post("/Get_Contacts.php", "Content-Length: 14\r\nContent-Length: 14\r\n",
                "teacher=nobody"));
    const std::vector<RawReply> r = c.replies(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].body, "No such teacher.");
    EXPECT_EQ(r[1].body, "No such teacher.");
}

TEST_F(HttpTest, TheBodyBoundHoldsAtExactlyItsSize) {
    start();
    const std::size_t bound = server::Settings{}.maxBodyBytes;
    auto bodyOf = [](std::size_t size) { return "teacher=" + std::string(size - 8, 'x'); };
    Browser b = m_server->browser();
    EXPECT_EQ(b.postRaw("/Get_Contacts.php", bodyOf(bound)).body, "No such teacher.");
    EXPECT_EQ(b.postRaw("/Get_Contacts.php", bodyOf(bound + 1)).status, 413);

    // A client that asks before it sends the body (as curl does past 1 KiB) hears "go on"
    // within the bound, and the refusal at once past it.
    RawClient c = connect();
    c.send(post("/Get_Contacts.php",
                "Expect: 100-continue\r\nContent-Length: " + std::to_string(bound) + "\r\n", ""));
    std::vector<RawReply> r = c.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, 100);
    c.send(bodyOf(bound));
    r = c.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].body, "No such teacher.");

    RawClient over = connect();
    over.send(post("/Get_Contacts.php",
                   "Expect: 100-continue\r\nContent-Length: " + std::to_string(bound + 1) + "\r\n",
                   ""));
    r = over.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, 413);
    // The same past the bound when the body comes in chunks.
    RawClient chunked = connect();
    chunked.send(post("/Get_Contacts.php", "Transfer-Encoding: chunked\r\n",
                      "4001\r\n" + bodyOf(bound + 1) + "\r\n0\r\n\r\n"));
    r = chunked.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, 413);
}

// The head of a POST of that body length, its body still to come.
std::string postHead(const std::string& path, std::size_t length, const std::string& more = "") {
    return post(path, "Content-Length: " + std::to_string(length) + "\r\n" + more, "");
}

// A body as chunks of at most 4 KiB, and the last chunk.
std::string inChunks(const std::string& body) {
    std::string out;
    for (std::size_t at = 0; at < body.size(); at += 4096) {
        const std::string part = body.substr(at, 4096);
        char size[16];
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        out += size + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

// Only the marks import takes a body past the normal bound, only up to its own, and only from
// a request that may be signed in; each is decided from the head, before the body is read.
TEST_F(HttpTest, OnlyTheMarksImportTakesALargeBodyAndOnlyWithASessionCookie) {
    start();
    const server::Settings settings;
    const std::string session = "Cookie: sabora_session=" + std::string(43, 'a') + "\r\n";
    const std::string expect = "Expect: 100-continue\r\n";
    const struct {
        const char* path;
        std::size_t length; // 0: chunked
        bool withSession;
        int status;
    } cases[] = {
        {"/Import_Marks.php", settings.maxLargeBodyBytes, true, 100},
        {"/Import_Marks.php", settings.maxLargeBodyBytes + 1, true, 413},
        {"/Import_Marks.php", 0, true, 100},
        {"/Import_Marks.php", settings.maxBodyBytes + 1, false, 401},
        {"/Import_Marks.php", 0, false, 401},
        // Within the normal bound the server's own check of the session answers, as before.
        {"/Import_Marks.php", settings.maxBodyBytes, false, 100},
        {"/Save_Mark_Sheet.php", settings.maxBodyBytes + 1, true, 413},
        {"/Upload_Announcements.php", 0, true, 100},
    };
    for (const auto& c : cases) {
        RawClient client = connect();
        const std::string more = (c.withSession ? session : "") + expect;
        client.send(c.length ? postHead(c.path, c.length, more)
                             : post(c.path, "Transfer-Encoding: chunked\r\n" + more, ""));
        const std::vector<RawReply> r = client.replies(1);
        ASSERT_EQ(r.size(), 1u) << c.path << " " << c.length;
        EXPECT_EQ(r[0].status, c.status) << c.path << " " << c.length;
    }
    // A chunked body elsewhere is still bound by the normal bound, counted as it comes.
    RawClient chunked = connect();
    chunked.send(post("/Upload_Announcements.php", session + "Transfer-Encoding: chunked\r\n",
                      inChunks(std::string(settings.maxBodyBytes + 1, 'x'))));
    const std::vector<RawReply> r = chunked.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, 413);
}

// A transport with one place for a large body, on "/large": up to 64 KiB there, 1 KiB on every
// path and for a small body there. Each request is answered on its loop with its body's size.
struct OnePlace {
    OnePlace() : http(settings(), sizes()), port(http.bind()), serving([this] { http.run(); }) {}
    ~OnePlace() {
        http.stop();
        serving.join();
    }
    static server::HttpSettings settings() {
        server::HttpSettings s;
        s.port = 0;
        s.loops = 1;
        s.threads = 1;
        s.maxBodyBytes = 1024;
        s.largeBodyPaths = {"/large"};
        s.maxLargeBodyBytes = 64 * 1024;
        s.largeBodies = 1;
        return s;
    }
    static server::LoopHandlerFactory sizes() {
        struct Sizes final : server::LoopHandler {
            server::Dispatch dispatch(const server::HttpRequest& r) override {
                server::HttpReply reply;
                reply.body = std::to_string(r.body.size());
                return reply;
            }
        };
        return [](boost::asio::io_context&) { return std::make_unique<Sizes>(); };
    }
    // The one reply to what is sent on a new connection.
    RawReply reply(const std::string& request) const {
        RawClient c(port);
        c.send(request);
        const std::vector<RawReply> r = c.replies(1);
        return r.empty() ? RawReply{} : r[0];
    }

    server::HttpServer http;
    int port;
    std::thread serving;
};

TEST(HttpServerTest, ALargeBodyIsBoundByItsPathsBoundWhetherCountedOrChunked) {
    OnePlace t;
    const std::size_t large = OnePlace::settings().maxLargeBodyBytes;
    const std::size_t normal = OnePlace::settings().maxBodyBytes;
    const struct {
        std::string path;
        std::size_t size;
        bool chunked;
        int status;
    } cases[] = {
        {"/large", large, false, 200},  {"/large", large + 1, false, 413},
        {"/large", large, true, 200},   {"/large", large + 1, true, 413},
        {"/other", normal, false, 200}, {"/other", normal + 1, false, 413},
        {"/other", normal, true, 200},  {"/other", normal + 1, true, 413},
    };
    for (const auto& c : cases) {
        const std::string body(c.size, 'x');
        const RawReply r =
            t.reply(c.chunked ? post(c.path, "Transfer-Encoding: chunked\r\n", inChunks(body))
                              : postForm(c.path, body));
        EXPECT_EQ(r.status, c.status) << c.path << " " << c.size << " " << c.chunked;
        if (c.status == 200) {
            EXPECT_EQ(r.body, std::to_string(c.size));
        }
    }
}

TEST(HttpServerTest, ALargeBodyPastTheBudgetIsTurnedAwayUnreadWhileOthersAreServed) {
    OnePlace t;
    const std::string body(4096, 'x');
    // Told to go on, the request holds the one place: its body is read from here on.
    RawClient holder(t.port);
    holder.send(postHead("/large", body.size(), "Expect: 100-continue\r\n"));
    std::vector<RawReply> r = holder.replies(1);
    ASSERT_EQ(r.size(), 1u);
    ASSERT_EQ(r[0].status, 100);
    holder.send(body.substr(0, 100));

    // Another large body, by its length or in chunks, is turned away at once, before its body.
    for (const std::string& head :
         {postHead("/large", body.size()), post("/large", "Transfer-Encoding: chunked\r\n", "")}) {
        RawClient other(t.port);
        other.send(head);
        r = other.replies(1);
        ASSERT_EQ(r.size(), 1u) << head;
        EXPECT_EQ(r[0].status, 503) << head;
        EXPECT_EQ(r[0].body, wire::reply::ServerBusy);
        EXPECT_TRUE(other.closedWithin(5s));
    }
    // A small body needs no place, on that path or another.
    EXPECT_EQ(t.reply(postForm("/large", "a=b")).body, "3");
    EXPECT_EQ(t.reply(postForm("/other", std::string(1024, 'y'))).body, "1024");

    // The held body, finished, is answered; with its reply written its place is free again.
    holder.send(body.substr(100));
    r = holder.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].body, "4096");
    EXPECT_EQ(t.reply(postForm("/large", body)).body, "4096");
    // On a kept-alive connection too: the next large body there takes the place again.
    holder.send(postForm("/large", body) + postForm("/large", body));
    r = holder.replies(2);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0].body, "4096");
    EXPECT_EQ(r[1].body, "4096");
    EXPECT_EQ(t.reply(postForm("/large", body)).body, "4096");
}

// A character of the given UTF-8 bytes, a thousand times.
std::string thousand(const char* character) {
    std::string s;
    for (int i = 0; i < 1000; ++i)
        s += character;
    return s;
}

TEST_F(HttpTest, AThousandCharacterAnnouncementInAnyScriptFitsTheBound) {
    TestServer& s = start();
    s.addTeacher("Teacher_Alpha", "Physics");
    auto [staff, id] = s.staff("Teacher_Alpha", "assistant");
    const char* characters[] = {
        "\xD8\xB9",         // Arabic: two bytes, six when form-encoded
        "\xE4\xB8\xAD",     // CJK: three bytes
        "\xF0\x9F\x98\x80", // outside the basic plane: four bytes, twelve encoded
    };
    std::string feed;
    for (const char* ch : characters) {
        const std::string text = thousand(ch) + "%01-01-2025";
        const Reply r = staff.post("/Upload_Announcements.php",
                                   {{"announcement", text}, {"AdminID", std::to_string(id)}});
        EXPECT_EQ(r.status, 200) << r.body;
        feed = text + "@" + feed; // one day's announcements come the last published first
    }
    EXPECT_EQ(staff.post("/Get_Announcements.php", {{"teacher", "Teacher_Alpha"}}).body, feed);
}

TEST_F(HttpTest, RangeRequestsGetTheWholeReply) {
    start();
    std::string ranges = "bytes=0-1";
    for (int i = 0; i < 300; ++i)
        ranges += ",0-" + std::to_string(i + 2);
    RawClient c = connect();
    c.send("GET /index.php HTTP/1.1\r\nHost: x\r\nRange: " + ranges + "\r\n\r\n");
    const std::vector<RawReply> r = c.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].status, 200);
    EXPECT_EQ(r[0].body, kPicture);
    EXPECT_EQ(r[0].head.find("Content-Range"), std::string::npos);
}

TEST_F(HttpTest, ABusyAddressIsAnErrorAndNeverShared) {
    TestServer& s = start();
    server::Listen same = TestServer::listenDefaults();
    same.port = s.port();
    server::Passwords passwords(server::HashCost::minimum(), 1);
    const server::Settings settings;
    server::Server second(server::Services{s.db(), s.clock(), passwords, settings, {}, {}}, same);
    try {
        second.bind();
        ADD_FAILURE() << "a second server listens on the same address";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("in use"), std::string::npos) << e.what();
    }

    // The program says so and ends.
    TestStore store(StoreKind::Sqlite);
    ChildProcess program(Launch({SABORA_SERVER_BINARY, "serve", "--db", store.url(), "--listen",
                                 "127.0.0.1:" + std::to_string(s.port()), "--hash-cost", "min"})
                             .errors(Stream::pipe()));
    std::string errors, line;
    while (program.readErrorLine(line))
        errors += line + "\n";
    EXPECT_EQ(program.wait(), 1);
    EXPECT_NE(errors.find("in use"), std::string::npos) << errors;
    EXPECT_EQ(s.browser().get("/").body, "ok");
}

TEST_F(HttpTest, SlowAndIdleClientsDoNotKeepOthersOut) {
    // Far more such clients than threads or loops.
    server::Listen listen = TestServer::listenDefaults();
    listen.threads = 2;
    listen.loops = 1;
    listen.maxConnectionsPerAddress = 1000; // all of them from one address, none closed for room
    TestServer& s = start(listen);
    std::vector<RawClient> crowd;
    for (int i = 0; i < 300; ++i)
        crowd.push_back(connect()); // idle
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(connect());
        crowd.back().send("POST /registration.php HTTP/1.1\r\nHost: x\r\nContent-Le");
    }
    for (int i = 0; i < 100; ++i) {
        crowd.push_back(connect());
        crowd.back().send(post("/registration.php", "Content-Length: 100\r\n", "Name=Ali"));
    }
    for (int i = 0; i < 100; ++i) { // kept alive between requests
        crowd.push_back(connect());
        crowd.back().send(kProbe);
        ASSERT_EQ(crowd.back().replies(1).size(), 1u);
    }
    EXPECT_EQ(s.browser().get("/").body, "ok");
    auto [student, id] = s.student("mona");
    EXPECT_GT(id, 0);
    for (RawClient& c : crowd)
        ASSERT_TRUE(c.connected());
}

TEST_F(HttpTest, SlowAndIdleConnectionsAreClosedAfterTheirBounds) {
    server::Listen listen = TestServer::listenDefaults();
    listen.requestTimeout = 300ms;
    listen.idleTimeout = 300ms;
    start(listen);

    RawClient silent = connect();
    RawClient halfHeader = connect();
    halfHeader.send("POST /Check_Code.php HTTP/1.1\r\nHost: x\r\nContent-Length: 6");
    RawClient halfBody = connect();
    halfBody.send(post("/Check_Code.php", "Content-Length: 6\r\n", "Cod"));
    RawClient keptAlive = connect();
    keptAlive.send(kProbe);
    ASSERT_EQ(keptAlive.replies(1).size(), 1u);
    for (RawClient* c : {&silent, &halfHeader, &halfBody, &keptAlive})
        EXPECT_TRUE(c->closedWithin(10s));

    // A byte at a time keeps no connection open past the request bound.
    RawClient drip = connect();
    const std::string request = postForm("/Check_Code.php", std::string(200, 'x'));
    std::size_t sent = 0;
    while (sent < request.size() && !drip.closedWithin(50ms))
        drip.send(request.substr(sent++, 1));
    EXPECT_LT(sent, request.size());
}

// A request under way: the server has read its head and asked for its body.
const std::string kUnderWay = "POST /Get_Contacts.php HTTP/1.1\r\nHost: x\r\n"
                              "Expect: 100-continue\r\nContent-Length: 14\r\n\r\n";

bool startRequest(RawClient& c) {
    c.send(kUnderWay);
    const std::vector<RawReply> r = c.replies(1);
    return r.size() == 1 && r[0].status == 100;
}

bool finishRequest(RawClient& c) {
    c.send("teacher=nobody");
    const std::vector<RawReply> r = c.replies(1);
    return r.size() == 1 && r[0].body == "No such teacher.";
}

bool served(RawClient& c) {
    c.send(kProbe);
    const std::vector<RawReply> r = c.replies(1);
    return r.size() == 1 && r[0].status == 200;
}

bool turnedAway(RawClient& c) {
    c.send(kProbe);
    const std::vector<RawReply> r = c.replies(1, 5s);
    return (r.empty() || r[0].status == 503) && c.closedWithin(5s);
}

TEST_F(HttpTest, ConnectionsPastTheCeilingsAreTurnedAwayAtOnceWhenNoneIsIdle) {
    server::Listen listen = TestServer::listenDefaults();
    listen.maxConnections = 4;
    listen.maxConnectionsPerAddress = 3;
    start(listen);
    std::vector<RawClient> open;
    for (int i = 0; i < 3; ++i) {
        open.push_back(connect());
        ASSERT_TRUE(startRequest(open.back()));
    }
    RawClient fourthFromHere = connect();
    EXPECT_TRUE(turnedAway(fourthFromHere)); // past the ceiling of one address
    open.push_back(connect("127.0.0.2"));
    ASSERT_TRUE(startRequest(open.back())); // another address still gets in
    RawClient fifth = connect("127.0.0.3");
    EXPECT_TRUE(turnedAway(fifth)); // past the ceiling of all
    for (RawClient& c : open)
        EXPECT_TRUE(finishRequest(c)); // none of them was closed to make room

    // A place that frees up is taken again.
    open.erase(open.begin());
    bool again = false;
    for (int attempt = 0; attempt < 100 && !again; ++attempt) {
        RawClient c = connect();
        again = served(c);
    }
    EXPECT_TRUE(again);
}

TEST_F(HttpTest, IdleConnectionsAreClosedToMakeRoomForNewClients) {
    server::Listen listen = TestServer::listenDefaults();
    listen.maxConnections = 6;
    listen.maxConnectionsPerAddress = 3;
    // On one loop, a connection is marked idle before the next client is let in, so which is
    // the oldest is known.
    listen.loops = 1;
    start(listen);
    // Full: five kept-alive connections from three clients, and one request under way.
    std::vector<RawClient> idle;
    for (const char* from : {"127.0.0.2", "127.0.0.2", "127.0.0.3", "127.0.0.3", "127.0.0.4"}) {
        idle.push_back(connect(from));
        ASSERT_TRUE(served(idle.back()));
    }
    RawClient busy = connect("127.0.0.4");
    ASSERT_TRUE(startRequest(busy));

    auto newcomer = [this](const char* from) {
        RawClient c = connect(from);
        EXPECT_TRUE(served(c)) << from;
        return c;
    };
    // Each newcomer is let in, and the oldest idle connection goes to make room for it.
    std::vector<RawClient> newcomers;
    for (int i = 0; i < 3; ++i) {
        newcomers.push_back(newcomer("127.0.0.5"));
        EXPECT_TRUE(idle[static_cast<std::size_t>(i)].closedWithin(5s)) << i;
    }
    // At its own share, a client's own oldest idle connection makes room, nobody else's.
    newcomers.push_back(newcomer("127.0.0.5"));
    EXPECT_TRUE(newcomers[0].closedWithin(5s));
    EXPECT_TRUE(served(idle[3]));
    EXPECT_TRUE(served(idle[4]));
    // A request under way is never closed to make room.
    EXPECT_TRUE(finishRequest(busy));
}

// The ceilings count a client by its IPv4 address, or by its IPv6 address's /64: one network,
// which a single customer is given, cannot pass for many clients.
TEST(CeilingsTest, AClientIsAnIpv4AddressOrAnIpv6Slash64) {
    auto key = [](const char* a) {
        return server::Ceilings::keyOf(boost::asio::ip::make_address(a));
    };
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"2001:db8:1:2::1", "2001:db8:1:2:ffff:ffff:ffff:ffff", true},
        {"2001:db8:1:2::1", "2001:db8:1:3::1", false},
        {"::1", "::2", true},
        {"192.0.2.1", "192.0.2.2", false},
        {"192.0.2.1", "::ffff:192.0.2.1", true}, // the same IPv4 client on a dual-stack socket
        {"::ffff:192.0.2.1", "::ffff:192.0.2.2", false},
    };
    for (const auto& [a, b, same] : cases)
        EXPECT_EQ(key(a) == key(b), same) << a << " " << b;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST_F(HttpTest, TlsServesTheSameEndpoints) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("sabora-tls-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string cert = (dir / "cert.pem").string(), key = (dir / "key.pem").string();
    ASSERT_EQ(runToEnd({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                        "-keyout", key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1"})
                  .status,
              0);
    server::Listen listen = TestServer::listenDefaults();
    listen.tlsCert = cert;
    listen.tlsKey = key;
    start(listen);
    const std::string base = "https://127.0.0.1:" + std::to_string(port());
    const std::string out = (dir / "reply").string();
    EXPECT_EQ(runToEnd({"/usr/bin/curl", "-sk", "-o", out, base + "/"}).status, 0);
    EXPECT_EQ(fileText(out), "ok");
    // Plain HTTP on the TLS port is refused, and the server goes on.
    RawClient plain = connect();
    plain.send(kProbe);
    EXPECT_TRUE(plain.closedWithin(10s));
    EXPECT_EQ(runToEnd({"/usr/bin/curl", "-sk", "-o", out, base + "/index.php"}).status, 0);
    EXPECT_EQ(fileText(out), kPicture);
    std::filesystem::remove_all(dir);
}

// The resident memory of this process, where the server under test runs.
std::size_t residentBytes() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("VmRSS:"))
            return std::stoul(line.substr(6)) * 1024;
    return 0;
}

constexpr std::size_t kMemoryBound = std::size_t{64} << 20;

// Under AddressSanitizer freed memory waits in its quarantine (hundreds of MiB), so the
// resident size then says nothing of what the server holds: the bound is checked in the
// ordinary build, and the sanitized one checks the rest.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kResidentSizeTells = false;
#else
constexpr bool kResidentSizeTells = true;
#endif

TEST_F(HttpTest, AChunkLineOrTrailerThatNeverEndsIsRefusedAndHoldsNoMemory) {
    start();
    // What comes after the head, and the byte that then repeats without end.
    const std::pair<const char*, char> cases[] = {
        {"1;", 'a'},               // a chunk extension
        {"", '0'},                 // a chunk size
        {"0\r\nX-Trailer: ", 'a'}, // a trailer field
        {"0\r\nX", 'a'},           // a trailer field's name
    };
    for (const auto& [start, repeated] : cases) {
        const std::size_t before = residentBytes();
        std::size_t most = before;
        RawClient c = connect();
        c.send(post("/Check_Code.php", "Transfer-Encoding: chunked\r\n", start));
        const std::string block(64 * 1024, repeated);
        std::vector<RawReply> r;
        // Far more than the bound, unless the server refuses first.
        for (int i = 0; i < 4096 && r.empty() && c.send(block); ++i) {
            r = c.replies(1, 1ms);
            most = std::max(most, residentBytes());
        }
        if (r.empty())
            r = c.replies(1);
        ASSERT_EQ(r.size(), 1u) << start;
        EXPECT_TRUE(r[0].status == 400 || r[0].status == 431) << start << r[0].status;
        EXPECT_TRUE(c.closedWithin(10s)) << start;
        if (kResidentSizeTells) {
            EXPECT_LT(most - before, kMemoryBound) << start;
        }
    }
    EXPECT_EQ(m_server->browser().get("/").body, "ok");
}

TEST_F(HttpTest, ClientsThatNeverReadTheLargePictureShareOneCopyOfIt) {
    const std::string picture(std::size_t{1} << 20, 'p');
    m_server = std::make_unique<TestServer>(StoreKind::Sqlite, server::Settings{}, picture);
    const std::size_t before = residentBytes();
    std::vector<RawClient> unread;
    for (int i = 0; i < 300; ++i) {
        unread.emplace_back(port(), "127.0.0.1", 4096);
        unread.back().send("GET /index.php HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // Each reply has begun: the server holds the rest of it.
    for (RawClient& c : unread)
        ASSERT_TRUE(c.received(16));
    if (kResidentSizeTells) {
        EXPECT_LT(residentBytes() - before, kMemoryBound);
    }
    // The picture itself is whole for a client that reads.
    RawClient reader = connect("127.0.0.2");
    reader.send("GET /index.php HTTP/1.1\r\nHost: x\r\n\r\n");
    const std::vector<RawReply> r = reader.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].body, picture);
}

std::string rawPost(int port, const std::string& path, const std::string& cookie,
                    const std::string& headers, const std::string& body) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
           "\r\nCookie: " + cookie + "\r\n" + headers +
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\n\r\n" + body;
}

TEST_F(HttpTest, AFormPostedByAPageOfAnotherOriginChangesNothing) {
    TestServer& s = start();
    s.addTeacher("Teacher_Alpha", "Physics");
    auto [staff, id] = s.staff("Teacher_Alpha", "assistant");
    const std::string self = "http://127.0.0.1:" + std::to_string(port());
    const std::string otherPort = "http://127.0.0.1:" + std::to_string(port() + 1);
    const std::pair<std::string, int> cases[] = {
        {"Origin: " + otherPort + "\r\n", 403}, // a page of the same site at another port
        {"Origin: http://elsewhere.example\r\n", 403},
        {"Origin: https://127.0.0.1:" + std::to_string(port()) + "\r\n", 403},
        {"Origin: null\r\n", 403},              // a sandboxed page or a redirect's opaque origin
        {"Origin: " + self + "/app/\r\n", 403}, // an Origin is no address
        {"Referer: " + otherPort + "/form.html\r\n", 403},
        {"Origin: " + otherPort + "\r\nReferer: " + self + "/app/\r\n", 403},
        {"", 200},                         // the native app sends neither
        {"Origin: " + self + "\r\n", 200}, // the browser app's page, served here under /app/
        {"Origin: HTTP://127.0.0.1:" + std::to_string(port()) + "\r\n", 200},
        {"Referer: " + self + "/app/index.html\r\n", 200},
    };
    int n = 0;
    for (const auto& [headers, status] : cases) {
        const std::string before = s.snapshot();
        RawClient c = connect();
        c.send(rawPost(port(), "/Upload_Announcements.php", staff.cookie(), headers,
                       "announcement=Note" + std::to_string(++n) +
                           "%2501-01-2025&AdminID=" + std::to_string(id)));
        const std::vector<RawReply> r = c.replies(1);
        ASSERT_EQ(r.size(), 1u) << headers;
        EXPECT_EQ(r[0].status, status) << headers << r[0].body;
        EXPECT_EQ(s.snapshot() == before, status == 403) << headers;
    }
}

TEST_F(HttpTest, AbsoluteTargetsNameTheirPathAndHttp11NeedsExactlyOneHost) {
    start();
    const std::string here = "127.0.0.1:" + std::to_string(port());
    const std::tuple<std::string, int, std::string> cases[] = {
        {"GET http://" + here + "/ HTTP/1.1\r\nHost: " + here + "\r\n", 200, "ok"},
        {"GET HTTP://" + here + "/index.php?x=1 HTTP/1.1\r\nHost: " + here + "\r\n", 200, kPicture},
        {"GET http://" + here + " HTTP/1.1\r\nHost: " + here + "\r\n", 200, "ok"},
        {"POST http://" + here + "/Get_Contacts.php HTTP/1.1\r\nHost: " + here +
             "\r\nContent-Length: 14\r\n\r\nteacher=nobody",
         404, "No such teacher."},
        {"GET / HTTP/1.1\r\n", 400, "Bad request."},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n", 400, "Bad request."},
        {"GET / HTTP/1.1\r\nHost: a\r\nHost: a\r\n", 400, "Bad request."},
        {"GET / HTTP/1.0\r\n", 200, "ok"}, // HTTP/1.0 needs none
        {"GET / HTTP/1.0\r\nHost: a\r\nHost: b\r\n", 400, "Bad request."},
    };
    for (const auto& [head, status, body] : cases) {
        RawClient c = connect();
        c.send(head.find("\r\n\r\n") == std::string::npos ? head + "\r\n" : head);
        const std::vector<RawReply> r = c.replies(1);
        ASSERT_EQ(r.size(), 1u) << head;
        EXPECT_EQ(r[0].status, status) << head;
        EXPECT_EQ(r[0].body, body) << head;
    }
}

// Work that waits long (a password check) has threads of its own: however many such requests
// wait, the others are answered.
TEST(HttpServerTest, RequestsThatWaitLongNeverHoldUpTheOthers) {
    std::mutex mutex;
    std::condition_variable released;
    bool open = false;
    server::HttpSettings settings;
    settings.port = 0;
    settings.loops = 1;
    settings.threads = 2;
    settings.slowThreads = 2;
    const auto answer = [&](const server::HttpRequest& r) {
        if (r.path == "/slow") {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return open; });
        }
        server::HttpReply reply;
        reply.body = r.path;
        return reply;
    };
    // Every request to a worker: "/slow" to the slow ones.
    struct ToWorkers final : server::LoopHandler {
        explicit ToWorkers(const decltype(answer)& a) : m_answer(a) {}
        server::Dispatch dispatch(const server::HttpRequest& r) override {
            return server::OnWorker{[this, &r] { return m_answer(r); }, r.path == "/slow"};
        }
        const decltype(answer)& m_answer;
    };
    server::HttpServer http(
        settings, [&](boost::asio::io_context&) { return std::make_unique<ToWorkers>(answer); });
    const int port = http.bind();
    std::thread serving([&] { http.run(); });
    std::vector<RawClient> waiting;
    for (int i = 0; i < 8; ++i) {
        waiting.emplace_back(port);
        waiting.back().send("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    for (int i = 0; i < 4; ++i) {
        RawClient quick(port);
        quick.send(kProbe);
        const std::vector<RawReply> r = quick.replies(1);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].body, "/");
    }
    {
        std::lock_guard lock(mutex);
        open = true;
    }
    released.notify_all();
    for (RawClient& c : waiting)
        EXPECT_EQ(c.replies(1).size(), 1u);
    http.stop();
    serving.join();
}

// Replies of their own that clients leave unread are held only within each client's share:
// past it, connections are closed rather than hold theirs.
TEST(HttpServerTest, UnreadRepliesAreHeldOnlyWithinTheClientsShare) {
    server::HttpSettings settings;
    settings.port = 0;
    settings.loops = 1;
    settings.threads = 2;
    settings.maxUnreadBytesPerAddress = std::size_t{4} << 20;
    const std::size_t size = std::size_t{1} << 20;
    server::HttpServer http(settings, onWorkers([&](const server::HttpRequest&) {
                                server::HttpReply reply;
                                reply.body.assign(size, 'r');
                                return reply;
                            }));
    const int port = http.bind();
    std::thread serving([&] { http.run(); });
    const std::size_t before = residentBytes();
    std::vector<RawClient> unread;
    for (int i = 0; i < 200; ++i) {
        unread.emplace_back(port, "127.0.0.1", 4096);
        unread.back().send(kProbe);
    }
    for (RawClient& c : unread)
        ASSERT_TRUE(c.received(16)); // each reply has begun
    if (kResidentSizeTells) {
        EXPECT_LT(residentBytes() - before, kMemoryBound);
    }
    // Another client has a share of its own.
    RawClient reader(port, "127.0.0.2");
    reader.send(kProbe);
    const std::vector<RawReply> r = reader.replies(1);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].body.size(), size);
    http.stop();
    serving.join();
}

TEST(HttpServerTest, IdleIpv6ConnectionsMakeRoomToo) {
    server::HttpSettings settings;
    settings.host = "::1";
    settings.port = 0;
    settings.loops = 1;
    settings.threads = 2;
    settings.maxConnections = 4;
    settings.maxConnectionsPerAddress = 2;
    server::HttpServer http(
        settings, onWorkers([](const server::HttpRequest&) { return server::HttpReply{}; }));
    int port = 0;
    try {
        port = http.bind();
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "no IPv6 loopback here: " << e.what();
    }
    std::thread serving([&] { http.run(); });
    RawClient first(port, "::1"), second(port, "::1");
    ASSERT_TRUE(served(first));
    ASSERT_TRUE(served(second));
    RawClient third(port, "::1"); // the same client: its own oldest idle connection makes room
    EXPECT_TRUE(served(third));
    EXPECT_TRUE(first.closedWithin(5s));
    EXPECT_TRUE(served(second));
    http.stop();
    serving.join();
}

} // namespace
} // namespace sabora::test
