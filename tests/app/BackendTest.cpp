/*
 * Checks how requests are built, sent and read back, with no network involved. A Form collects
 * fields and encodeForm turns them into a body. A Backend then sends them through the fake
 * platform's HTTP client and returns an Exchange. The tests play the server by changing
 * fake.http.last(), the newest recorded request, and then read the Reply from the exchange. The
 * order matters: the exchange is started first, the recorded request is completed or failed next,
 * and the reply is read last. Checked and unchecked exchanges get the same failures, so that their
 * different handling of text, flags and log lines shows.
 */
#include <gtest/gtest.h>

#include <utility>

#include "app/Backend.h"
#include "app/platform/PercentEncoding.h"
#include "tests/support/FakePlatform.h"

namespace sabora {
namespace {

// Fields form a list and not a map: the second "ID" neither replaces the first nor moves next to
// it, and an empty value still makes a field.
TEST(Form, KeepsFieldsInOrderWithIntegersAsDecimalText) {
    Form form;
    form.add("UserName", "sara").add("ID", -42).add("Code", "").add("ID", 7);
    const std::vector<FormField> expected{
        {"UserName", "sara"}, {"ID", "-42"}, {"Code", ""}, {"ID", "7"}};
    EXPECT_EQ(form.fields(), expected);
}

TEST(Form, EncodesAsUrlEncodedUtf8) {
    struct Case {
        std::vector<FormField> fields;
        std::string body;
    };
    // A blank becomes "+", so a literal plus must become %2B to stay distinct. Non-ASCII text is
    // escaped byte by byte: the three Arabic letters take two UTF-8 bytes apiece and give six
    // escapes. Empty names and values keep their "=", so {"empty", ""} followed by {"", "v"} gives
    // "empty=&=v", while no fields at all give an empty body.
    const Case cases[] = {
        {{{"a", "b"}, {"c", "d"}}, "a=b&c=d"},
        {{{"Name", "Sara Adel"}}, "Name=Sara+Adel"},
        {{{"x", "a&b=c%d+e"}}, "x=a%26b%3Dc%25d%2Be"},
        {{{"n", "قلب"}}, "n=%D9%82%D9%84%D8%A8"},
        {{{"keep", "-_.~"}}, "keep=-_.~"},
        {{{"empty", ""}, {"", "v"}}, "empty=&=v"},
        {{{"line", "a\nb"}}, "line=a%0Ab"},
        {{}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encodeForm(c.fields), c.body);
}

// Unlike encodeForm, which writes a blank as "+", percentEncode writes %20. It also escapes "/"
// and "?", so it suits a single piece of an address and would break a whole one.
TEST(PercentEncoding, BlankIsPercent20) {
    EXPECT_EQ(percentEncode("Hello from Sabora, test 1/2?"),
              "Hello%20from%20Sabora%2C%20test%201%2F2%3F");
}

class BackendExchange : public ::testing::Test {
protected:
    // The backend is built from the fake and the clock, so both must be declared before it:
    // members are constructed in the order of declaration and destroyed in reverse.
    test::FakePlatform fake;
    FrameClock clock;
    Backend backend{fake.http, fake.log, clock, "http://127.0.0.1:8080"};

    // Awaits a completed exchange the way a task would.
    static Reply finish(Exchange& exchange) { return exchange.await_resume(); }
};

// The base has no slash at its end here, so the expected address shows that one is put between
// base and endpoint.
TEST_F(BackendExchange, PostsToBasePlusEndpoint) {
    auto exchange = backend.checked("Verify_Credentials.php", Form().add("UserName", "u"));
    EXPECT_EQ(fake.http.last().method, "POST");
    EXPECT_EQ(fake.http.last().address, "http://127.0.0.1:8080/Verify_Credentials.php");
    auto get = backend.uncheckedGet("index.php");
    EXPECT_EQ(fake.http.last().method, "GET");
    EXPECT_EQ(fake.http.last().address, "http://127.0.0.1:8080/index.php");
}

TEST(BackendAddress, ATrailingSlashOfTheBaseIsNotDoubled) {
    test::FakePlatform fake;
    FrameClock clock;
    Backend backend(fake.http, fake.log, clock, "http://127.0.0.1:8080/");
    EXPECT_EQ(backend.address("index.php"), "http://127.0.0.1:8080/index.php");
}

TEST_F(BackendExchange, CheckedFailureLogsErrorAndReadsNothing) {
    struct Case {
        // The lambdas in the table capture nothing, which lets them convert to this plain function
        // pointer.
        void (*fail)(test::RecordedRequest&);
        std::string logged;
    };
    const Case cases[] = {
        {[](test::RecordedRequest& r) { r.failTransport("Couldn't connect"); }, "Couldn't connect"},
        {[](test::RecordedRequest& r) {
             // The body is set before the failure, so the empty reply.text below shows that the
             // text was withheld and not merely that none came.
             r.body = "Forbidden page";
             r.failHttp(403);
         },
         "HTTP 403"},
    };
    for (const auto& c : cases) {
        // The fake is shared by the loop's cases; without clearing, the second case would still
        // see the first one's line.
        fake.log.lines.clear();
        auto exchange = backend.checked("X.php", Form());
        c.fail(fake.http.last());
        const Reply reply = finish(exchange);
        EXPECT_TRUE(reply.failed);
        EXPECT_EQ(reply.text, "") << "a failed checked exchange has nothing to read";
        EXPECT_EQ(fake.log.lines, std::vector<std::string>{c.logged});
    }
}

// Two fields with different rules: text is what a caller may read and stays empty after a checked
// failure, while body keeps what the server sent.
TEST_F(BackendExchange, AFailedCheckedReplyStillHoldsTheBodyThatCameForTheLog) {
    auto exchange = backend.checked("X.php", Form());
    fake.http.last().body = "Not signed in.";
    fake.http.last().failHttp(403);
    const Reply reply = finish(exchange);
    EXPECT_TRUE(reply.failed);
    EXPECT_EQ(reply.text, "");
    EXPECT_EQ(reply.body, "Not signed in.");
}

// Hosts word an HTTP error with or without its reason phrase; the status reads the same.
TEST_F(BackendExchange, TheStatusOfAnHttpErrorWhateverTheHostsWording) {
    struct Case {
        bool checked;
        void (*answer)(test::RecordedRequest&);
        int status;
    };
    // A status is reported just for an HTTP error. The last two rows carry the words "HTTP 403" in
    // a transport error and in a successful body, and both must read as 0.
    const Case cases[] = {
        {true, [](test::RecordedRequest& r) { r.failHttp(403); }, 403},
        {true, [](test::RecordedRequest& r) { r.failHttp(403, "Forbidden"); }, 403},
        {false, [](test::RecordedRequest& r) { r.failHttp(400, "Bad Request"); }, 400},
        {true, [](test::RecordedRequest& r) { r.failTransport("HTTP 403 from a proxy"); }, 0},
        {true, [](test::RecordedRequest& r) { r.reply("HTTP 403"); }, 0},
    };
    for (const Case& c : cases) {
        auto exchange =
            c.checked ? backend.checked("X.php", Form()) : backend.unchecked("X.php", Form());
        c.answer(fake.http.last());
        EXPECT_EQ(finish(exchange).status, c.status) << fake.http.last().errorText;
    }
}

TEST(HttpStatusOf, ReadsThreeDigitsEndedByTheEndOrASpace) {
    // The match is exact: upper-case "HTTP", one blank, three digits, then the end or a blank.
    // "HTTP 4031" gives 0 because a digit follows the third one, and "HTTP  403" gives 0 because
    // of its second blank. Zero stands for no status.
    const std::pair<const char*, int> cases[] = {
        {"HTTP 403", 403}, {"HTTP 403 Forbidden", 403}, {"HTTP 4031", 0}, {"HTTP 40", 0},
        {"HTTP 40x", 0},   {"HTTP 403Forbidden", 0},    {"http 403", 0},  {"", 0},
        {"HTTP  403", 0},  {"Couldn't connect", 0},
    };
    for (const auto& [text, status] : cases)
        EXPECT_EQ(httpStatusOf(text), status) << text;
}

TEST_F(BackendExchange, UncheckedReadsTheBodyWhateverTheFlags) {
    // A transport failure without a body reads as empty text and failed stays false, so a caller
    // of an unchecked exchange can't tell this from an empty answer by these two fields.
    auto refused = backend.unchecked("X.php", Form());
    fake.http.last().failTransport();
    EXPECT_EQ(finish(refused).text, "");
    EXPECT_FALSE(finish(refused).failed);

    auto errorPage = backend.unchecked("X.php", Form());
    fake.http.last().body = "Not Found";
    fake.http.last().failHttp(404);
    EXPECT_EQ(finish(errorPage).text, "Not Found");
    EXPECT_TRUE(fake.log.lines.empty()) << "unchecked exchanges log nothing themselves";
}

// Although failed stays false for unchecked exchanges, lost() is true after a transport error and
// also after an HTTP error status. The text "Not Found" in a successful reply doesn't make it
// lost, as the body's words play no part.
TEST_F(BackendExchange, AnUncheckedReplyStillTellsALostConnectionFromAnAnswer) {
    auto lost = backend.unchecked("X.php", Form());
    fake.http.last().failTransport("connection refused");
    EXPECT_TRUE(finish(lost).lost());

    auto status = backend.unchecked("X.php", Form());
    fake.http.last().failHttp(500);
    EXPECT_TRUE(finish(status).lost());

    auto answered = backend.unchecked("X.php", Form());
    fake.http.last().reply("Not Found");
    EXPECT_FALSE(finish(answered).lost());
}

TEST_F(BackendExchange, TheOverlayIsShownWhileTheReplyIsAwaited) {
    Panel overlay("LoadingScreen");
    // Hidden first, so that the next check proves that starting the exchange showed the overlay,
    // before a poll or an await.
    overlay.set_shown(false);
    auto exchange = backend.checked("X.php", Form(), &overlay);
    EXPECT_TRUE(overlay.shown());
    fake.http.last().failTransport();
    finish(exchange);
    EXPECT_FALSE(overlay.shown()) << "hidden on every outcome, failures included";
}

TEST_F(BackendExchange, CheckedSuccessGivesTheBodyUnchanged) {
    auto exchange = backend.checked("X.php", Form());
    // Blanks at the front and the line end at the back must survive, since the reply isn't
    // trimmed.
    fake.http.last().reply(" 12%a%Name%\r\n");
    EXPECT_EQ(finish(exchange).text, " 12%a%Name%\r\n");
    EXPECT_FALSE(finish(exchange).failed);
}

// Polls an exchange the way the resumption phase does, one frame of `seconds` at a time, until
// it is ready or `frames` have passed; the number of frames polled.
int pollFrames(Exchange& exchange, FrameClock& clock, int frames, double seconds) {
    // The frame number goes up after a poll that wasn't ready. The early return skips the loop's
    // own increment, so it's done by hand there and the next call starts in a fresh frame.
    for (int i = 1; i <= frames; ++i, ++clock.frame) {
        clock.seconds = seconds;
        if (exchange.poll()) {
            ++clock.frame;
            return i;
        }
    }
    // One more than the limit means that the exchange never became ready, which keeps it apart
    // from being ready in the last frame.
    return frames + 1;
}

TEST_F(BackendExchange, ADeadlineGivesUpOnlyWithAtMostItsShareOfTheReply) {
    struct Case {
        double progress; // of the reply when the deadline comes
        bool givenUp;
    };
    // The limit is three seconds and the share is one half. Exactly 0.5 still counts as at most
    // the share and is given up, while 0.51 is let run on.
    for (const Case c : {Case{0.0, true}, Case{0.5, true}, Case{0.51, false}, Case{1.0, false}}) {
        auto exchange = backend.uncheckedGetAddress("http://probe.test/", Deadline(3.0f, 0.5));
        auto& request = fake.http.last();
        EXPECT_EQ(request.address, "http://probe.test/");
        request.progress = c.progress;
        // The frame it went out in counts: the third frame of one second reaches the deadline.
        const int frames = pollFrames(exchange, clock, 10, 1.0);
        if (c.givenUp) {
            EXPECT_EQ(frames, 3) << c.progress;
            const Reply reply = finish(exchange);
            EXPECT_TRUE(reply.givenUp && reply.lost()) << c.progress;
            EXPECT_TRUE(request.abandoned) << "left running, not cancelled";
            continue;
        }
        // Ten polls without a result return 10 + 1 = 11, seven frames beyond the one that reached
        // the deadline.
        EXPECT_EQ(frames, 11) << "no limit past the deadline with more of the reply";
        request.reply("pong");
        EXPECT_EQ(pollFrames(exchange, clock, 1, 1.0), 1);
        const Reply reply = finish(exchange);
        EXPECT_EQ(reply.text, "pong");
        EXPECT_FALSE(reply.lost());
        EXPECT_FALSE(request.abandoned);
    }
}

TEST_F(BackendExchange, AnExchangeWithADeadlineStillReadsItsErrorText) {
    // Ten seconds is far beyond the single one-second frame polled below, so the failure ends the
    // exchange and the deadline plays no part.
    auto exchange = backend.uncheckedGetAddress("http://probe.test/", Deadline(10.0f, 0.5));
    fake.http.last().failTransport("Could not resolve host");
    ASSERT_EQ(pollFrames(exchange, clock, 1, 1.0), 1) << "a request done in its first frame";
    const Reply reply = finish(exchange);
    EXPECT_EQ(reply.error, "Could not resolve host");
    EXPECT_FALSE(reply.givenUp);
    EXPECT_TRUE(fake.log.lines.empty());
}

} // namespace
} // namespace sabora
