/*
 * Checks the curl-based HTTP client against real servers on the local machine, from plain posts to
 * malformed replies, time limits and cancelled transfers. A test starts a server with its
 * handlers, sends a request through CurlHttp and then drives the client with runUntil, since the
 * client advances by being polled on the test's own thread. Handlers run on the server's side, and
 * a Gate holds a reply back until the test opens it. Objects that handlers capture by reference
 * are declared before the server, so they outlive it. Some tests also watch inFlight, which counts
 * transfers still running, to see that nothing is left behind.
 */
#include "hosts/common/CurlHttp.h"

#include <atomic>
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "tests/support/LocalServer.h"

namespace sabora {
namespace {

using namespace std::chrono_literals;
using test::Gate;
using test::LocalServer;

// Polls like the frame loop does until the request is done, for at most a few seconds.
bool runUntil(CurlHttp& http, const std::function<bool()>& finished) {
    // The limit uses the steady clock, so a change of the system time can't shorten or extend it.
    // A hung transfer becomes a failed assertion and doesn't block the test run.
    const auto limit = std::chrono::steady_clock::now() + 5s;
    while (!finished()) {
        if (std::chrono::steady_clock::now() > limit)
            return false;
        // Waits up to ten milliseconds for activity before polling, which avoids a busy loop while
        // still letting the condition be checked often, even when nothing arrives.
        http.waitForActivity(10);
        http.poll();
    }
    return true;
}

bool runUntilDone(CurlHttp& http, const HttpRequest& request) {
    return runUntil(http, [&] { return request.done(); });
}

TEST(CurlHttp, PostsFormFieldsInOrderAsTheServerReadsThem) {
    // The handler fills these in, and they're read after the request is done: the server sends its
    // reply after the handler returns, so the values are complete by then.
    std::string method, contentType, body;
    LocalServer server([&](httplib::Server& s, Gate&) {
        s.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
            method = req.method;
            contentType = req.get_header_value("Content-Type");
            body = req.body;
            res.set_content("stored", "text/plain");
        });
    });
    CurlHttp http;
    auto request = http.post(server.address("/form"), {{"Name", "Ali Hassan"},
                                                       {"ID", "42"},
                                                       {"Note", "a&b=c%+"},
                                                       {"Name", "علي"},
                                                       {"Empty", ""}});
    ASSERT_TRUE(runUntilDone(http, *request));

    EXPECT_EQ(method, "POST");
    EXPECT_EQ(contentType, "application/x-www-form-urlencoded");
    // The order and the repeated "Name" are kept. The three Arabic letters become six escaped
    // bytes, and the empty value leaves "Empty=" at the end.
    EXPECT_EQ(body, "Name=Ali+Hassan&ID=42&Note=a%26b%3Dc%25%2B&Name=%D8%B9%D9%84%D9%8A&Empty=");
    EXPECT_FALSE(request->transportError());
    EXPECT_FALSE(request->httpError());
    EXPECT_EQ(request->errorText(), "");
    EXPECT_EQ(request->body(), "stored");
    EXPECT_EQ(request->progress(), 1.0);
}

TEST(CurlHttp, PostWithoutFieldsSendsAnEmptyBody) {
    // The starting value differs from the expected empty string, so the check also proves that the
    // handler ran.
    std::string body = "unset";
    LocalServer server([&](httplib::Server& s, Gate&) {
        s.Post("/form", [&](const httplib::Request& req, httplib::Response& res) {
            body = req.body;
            res.set_content("ok", "text/plain");
        });
    });
    CurlHttp http;
    auto request = http.post(server.address("/form"), {});
    ASSERT_TRUE(runUntilDone(http, *request));
    EXPECT_EQ(body, "");
    EXPECT_EQ(request->body(), "ok");
}

TEST(CurlHttp, ACookieSetByOneReplyGoesWithTheNextRequestOfTheRun) {
    LocalServer server([](httplib::Server& s, Gate&) {
        s.Post("/login", [](const httplib::Request&, httplib::Response& res) {
            // The attributes after the first semicolon are instructions to the client, so the next
            // request must send back just "session=abc123".
            res.set_header("Set-Cookie", "session=abc123; HttpOnly; Path=/");
            res.set_content("ok", "text/plain");
        });
        s.Get("/who", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
    });
    CurlHttp http;
    auto login = http.post(server.address("/login"), {{"user", "x"}});
    ASSERT_TRUE(runUntilDone(http, *login));
    // The finished request is destroyed before the next one starts, which shows that the cookie is
    // held by the client and not by the request that received it.
    login.reset();

    auto who = http.get(server.address("/who"));
    ASSERT_TRUE(runUntilDone(http, *who));
    EXPECT_EQ(who->body(), "session=abc123");

    // Another run starts with no cookies: nothing was kept outside memory.
    CurlHttp laterRun;
    auto fresh = laterRun.get(server.address("/who"));
    ASSERT_TRUE(runUntilDone(laterRun, *fresh));
    EXPECT_EQ(fresh->body(), "");
}

TEST(CurlHttp, AnErrorStatusSetsTheHttpErrorWithStatusAndReason) {
    struct Case {
        int status;
        std::string errorText;
    };
    const Case cases[] = {
        {404, "HTTP 404 Not Found"},
        {403, "HTTP 403 Forbidden"},
        {500, "HTTP 500 Internal Server Error"},
    };
    LocalServer server([](httplib::Server& s, Gate&) {
        // The route is a regular expression whose first group is the status, so one handler serves
        // the whole table.
        s.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::stoi(req.matches[1]);
            res.set_content("refused", "text/plain");
        });
    });
    CurlHttp http;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        auto request = http.get(server.address("/status/" + std::to_string(c.status)));
        ASSERT_TRUE(runUntilDone(http, *request));
        EXPECT_TRUE(request->httpError());
        EXPECT_FALSE(request->transportError());
        EXPECT_EQ(request->errorText(), c.errorText);
        // An HTTP error still delivers the server's body, unlike the transport errors in the other
        // tests, whose body is empty.
        EXPECT_EQ(request->body(), "refused");
    }
}

TEST(CurlHttp, ARefusedConnectionIsATransportError) {
    CurlHttp http;
    // The port has no listener, so the connection itself fails and there is no status to report.
    auto request = http.get("http://127.0.0.1:" + std::to_string(test::closedPort()) + "/");
    ASSERT_TRUE(runUntilDone(http, *request));
    EXPECT_TRUE(request->transportError());
    EXPECT_FALSE(request->httpError());
    EXPECT_NE(request->errorText(), "");
    EXPECT_EQ(request->body(), "");
    // A failed transfer must leave the count too, or it would look as if it were running for good.
    EXPECT_EQ(http.inFlight(), 0);
}

TEST(CurlHttp, AnAddressThatIsNotHttpIsATransportError) {
    CurlHttp http;
    // Even an address that can't be used gives back a request object that becomes done with an
    // error, so callers need no separate path for a null or an exception.
    for (const std::string address : {"file:///etc/passwd", "not an address", ""}) {
        SCOPED_TRACE(address);
        auto request = http.get(address);
        ASSERT_TRUE(runUntilDone(http, *request));
        EXPECT_TRUE(request->transportError());
        EXPECT_NE(request->errorText(), "");
        EXPECT_EQ(request->body(), "");
    }
}

TEST(CurlHttp, MalformedRepliesEndInAClearErrorAndNoPartialBody) {
    struct Case {
        std::string reply;
        bool transportError;
        bool httpError;
        std::string errorText; // empty: any text but empty
    };
    // The first reply promises 100 bytes and brings nine, so the part that came is dropped. In the
    // 418 row the two control characters turn into blanks, which with the blanks around them makes
    // four. A missing reason phrase leaves just the status, and a reason of 5000 letters is cut to
    // 120.
    const Case cases[] = {
        {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\ncut short", true, false, ""},
        {"", true, false, ""},
        {"not http at all\r\n\r\n", true, false, ""},
        {"HTTP/1.1 200 OK\r\nContent-Length: banana\r\n\r\nbody", true, false, ""},
        {"HTTP/1.1 418 \x01\x7F teapot\r\nContent-Length: 0\r\n\r\n", false, true,
         "HTTP 418    teapot"},
        {"HTTP/1.1 404\r\nContent-Length: 0\r\n\r\n", false, true, "HTTP 404"},
        {"HTTP/1.1 599 " + std::string(5000, 'r') + "\r\nContent-Length: 0\r\n\r\n", false, true,
         "HTTP 599 " + std::string(120, 'r')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.substr(0, 40));
        // These replies are broken on purpose, so they're sent as raw bytes by a server that
        // doesn't build or correct HTTP.
        test::RawReplyServer server(c.reply);
        CurlHttp http;
        auto request = http.get(server.address());
        ASSERT_TRUE(runUntilDone(http, *request));
        EXPECT_EQ(request->transportError(), c.transportError);
        EXPECT_EQ(request->httpError(), c.httpError);
        // Rows without a text leave the exact wording open, as it may come from the curl library;
        // it must merely not be empty.
        if (c.errorText.empty())
            EXPECT_NE(request->errorText(), "");
        else
            EXPECT_EQ(request->errorText(), c.errorText);
        EXPECT_EQ(request->body(), "");
    }
}

TEST(CurlHttp, RedirectsAreFollowedOnlyToWebAddresses) {
    LocalServer server([](httplib::Server& s, Gate&) {
        s.Get("/old",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/new"); });
        s.Get("/new", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("moved here", "text/plain");
        });
        s.Get("/sneaky", [](const httplib::Request&, httplib::Response& res) {
            // A redirect could otherwise turn a web request into a read of a local file.
            res.set_redirect("file:///etc/passwd");
        });
    });
    CurlHttp http;
    auto moved = http.get(server.address("/old"));
    // Both requests are in flight on one client. Waiting for the first also advances the second,
    // so the second wait may find its request already done.
    auto sneaky = http.get(server.address("/sneaky"));
    ASSERT_TRUE(runUntilDone(http, *moved));
    ASSERT_TRUE(runUntilDone(http, *sneaky));
    EXPECT_EQ(moved->body(), "moved here");
    // The refused redirect ends as a transport error, not as an HTTP error with the redirect's
    // status.
    EXPECT_TRUE(sneaky->transportError());
    EXPECT_EQ(sneaky->body(), "");
}

TEST(CurlHttp, BodiesOfAnySizeComeBackWholeWithProgressOne) {
    // This is 5,242,880 bytes, more than fits one read, so the body must be put together from many
    // pieces.
    const std::string large(5 << 20, 'x');
    std::string binary;
    // Holds the 256 byte values once each, including zero, so a body treated as a C string would
    // end at its first byte.
    for (int i = 0; i < 256; ++i)
        binary += static_cast<char>(i);
    LocalServer server([&](httplib::Server& s, Gate&) {
        s.Get("/large", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(large, "text/plain");
        });
        s.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("", "text/plain");
        });
        s.Get("/binary", [&](const httplib::Request&, httplib::Response& res) {
            res.set_content(binary, "application/octet-stream");
        });
    });
    CurlHttp http;
    for (const auto& [path, expected] :
         {std::pair{"/large", large}, std::pair{"/empty", std::string()},
          std::pair{"/binary", binary}}) {
        SCOPED_TRACE(path);
        auto request = http.get(server.address(path));
        ASSERT_TRUE(runUntilDone(http, *request));
        EXPECT_FALSE(request->transportError());
        EXPECT_FALSE(request->httpError());
        EXPECT_EQ(request->body(), expected);
        // Progress must also be 1.0 for the empty body, where dividing received by expected bytes
        // would be 0 by 0.
        EXPECT_EQ(request->progress(), 1.0);
    }
}

TEST(CurlHttp, AReplyBeyondTheBoundFailsWithAClearErrorAndNoBody) {
    LocalServer server([](httplib::Server& s, Gate&) {
        s.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'x'), "text/plain");
        });
    });
    // The server sends 65,536 bytes against a bound of 1000, so the transfer has to be stopped
    // part of the way and what had arrived is thrown away.
    CurlHttp http(HttpLimits{.maxBodyBytes = 1000});
    auto request = http.get(server.address("/huge"));
    ASSERT_TRUE(runUntilDone(http, *request));
    EXPECT_TRUE(request->transportError());
    EXPECT_EQ(request->errorText(), "reply larger than 1000 bytes; dropped");
    EXPECT_EQ(request->body(), "");
}

TEST(CurlHttp, ProgressFollowsTheBodyReceived) {
    LocalServer server([&](httplib::Server& s, Gate& gate) {
        s.Get("/half", [&](const httplib::Request&, httplib::Response& res) {
            // The length of 1000 is announced up front, which gives the client a total to measure
            // against. The provider is called with offset 0 and writes 500 bytes, then again with
            // offset 500, where it waits at the gate.
            res.set_content_provider(1000, "text/plain",
                                     [&](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                         if (offset == 500)
                                             gate.pass(); // hold the second half back
                                         sink.write(std::string(500, 'x').data(), 500);
                                         return true;
                                     });
        });
    });
    CurlHttp http;
    auto request = http.get(server.address("/half"));
    ASSERT_TRUE(runUntil(http, [&] { return request->progress() >= 0.5; }));
    // 500 of 1000 bytes is exactly one half, and the closed gate keeps it there, so the check
    // doesn't depend on timing.
    EXPECT_DOUBLE_EQ(request->progress(), 0.5);
    EXPECT_FALSE(request->done());
    server.gate().open();
    ASSERT_TRUE(runUntilDone(http, *request));
    EXPECT_EQ(request->progress(), 1.0);
    EXPECT_EQ(request->body().size(), 1000u);
}

TEST(CurlHttp, ATotalTimeoutIsATransportError) {
    LocalServer server([&](httplib::Server& s, Gate& gate) {
        s.Get("/stall", [&](const httplib::Request&, httplib::Response& res) {
            gate.pass();
            res.set_content("late", "text/plain");
        });
    });
    // The 200 ms limit is far below the five seconds of runUntil, so the client's own timeout ends
    // the request first.
    CurlHttp http(HttpLimits{.totalTimeoutMs = 200});
    auto request = http.get(server.address("/stall"));
    ASSERT_TRUE(runUntilDone(http, *request));
    // The handler is still held at the gate after the client has given up; opening it lets the
    // handler return so that the server can shut down.
    server.gate().open();
    EXPECT_TRUE(request->transportError());
    EXPECT_NE(request->errorText().find("timed out"), std::string::npos) << request->errorText();
    EXPECT_EQ(http.inFlight(), 0);
}

TEST(CurlHttp, DestroyingAnInFlightRequestStopsTheTransfer) {
    // Both flags are written on the server's side while the test thread reads them, hence the
    // atomics.
    std::atomic<bool> clientGone = false;
    std::atomic<bool> streaming = false;
    LocalServer server([&](httplib::Server& s, Gate&) {
        s.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider(
                "text/plain",
                [&](std::size_t, httplib::DataSink& sink) {
                    streaming = true;
                    return sink.write("chunk", 5);
                },
                [&](bool success) { clientGone = !success; });
        });
    });
    CurlHttp http;
    auto request = http.get(server.address("/stream"));
    // Waits for part of the body as well, so the request is destroyed in the middle of a transfer
    // and not before its start. The body can be read before the request is done.
    ASSERT_TRUE(runUntil(http, [&] { return streaming && !request->body().empty(); }));
    EXPECT_EQ(http.inFlight(), 1);

    request.reset();
    EXPECT_EQ(http.inFlight(), 0);
    // The server notices the closed connection a little later, at one of its writes, so this has
    // to be waited for.
    EXPECT_TRUE(runUntil(http, [&] { return clientGone.load(); }));
}

TEST(CurlHttp, AnAbandonedRequestRunsOnUntilItEndsAndIsThenFreed) {
    std::atomic<bool> answered = false;
    LocalServer server([&](httplib::Server& s, Gate& gate) {
        s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
            gate.pass();
            res.set_content("late", "text/plain");
            answered = true;
        });
    });
    CurlHttp http;
    auto request = http.get(server.address("/slow"));
    // Makes sure that the request has reached the handler before it's given up; the zero wait just
    // asks, and runUntil does the waiting.
    ASSERT_TRUE(runUntil(http, [&] { return server.gate().arrived(0ms); }));
    // Ownership moves to the client, so the test has no handle left and can follow the transfer
    // just through inFlight.
    http.abandon(std::move(request));
    // With the gate closed the reply can't come, so these polls show that abandoning neither
    // cancels nor frees a running transfer.
    for (int i = 0; i < 5; ++i)
        http.poll();
    EXPECT_EQ(http.inFlight(), 1);

    server.gate().open();
    EXPECT_TRUE(runUntil(http, [&] { return http.inFlight() == 0; }));
    // Set in the handler before the reply goes out, so it's already true once the client has seen
    // the transfer end.
    EXPECT_TRUE(answered);
}

TEST(CurlHttp, ARequestMayOutliveItsClient) {
    LocalServer server([&](httplib::Server& s, Gate& gate) {
        s.Get("/slow", [&](const httplib::Request&, httplib::Response& res) {
            gate.pass();
            res.set_content("late", "text/plain");
        });
    });
    std::unique_ptr<HttpRequest> request;
    {
        // The inner block destroys the client while its request is still waiting for the reply.
        CurlHttp http;
        request = http.get(server.address("/slow"));
        ASSERT_TRUE(runUntil(http, [&] { return server.gate().arrived(0ms); }));
    }
    server.gate().open();
    // Without a client nothing moves the transfer on, so the request stays unfinished even with
    // the gate open, but asking it must still work.
    EXPECT_FALSE(request->done());
    // Destroyed explicitly after its client, so cleaning up the request must not reach back into
    // the client that is gone.
    request.reset();
}

} // namespace
} // namespace sabora
