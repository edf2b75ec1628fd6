// The small services: calendar, debug log, random numbers and the push client.
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "hosts/common/EventPushClient.h"
#include "hosts/common/LogSink.h"
#include "hosts/common/StdRandom.h"
#include "hosts/common/SystemCalendar.h"

namespace sabora {
namespace {

TEST(SystemCalendar, ShortDateIsDayMonthYearWithTwoDigitDayAndMonth) {
    struct Case {
        // Day, month, year, in that order; the last case would read 10/09/2030 if the first two
        // were swapped.
        Date date;
        std::string text;
    };
    const Case cases[] = {
        {{1, 2, 2026}, "01/02/2026"},
        {{31, 12, 1999}, "31/12/1999"},
        {{9, 10, 2030}, "09/10/2030"},
    };
    SystemCalendar calendar;
    for (const auto& c : cases)
        EXPECT_EQ(calendar.shortDate(c.date), c.text);
}

TEST(SystemCalendar, ASetDateIsTodayFromThenOn) {
    SystemCalendar calendar;
    calendar.set({29, 2, 2028});
    EXPECT_EQ(calendar.today(), (Date{29, 2, 2028}));
    calendar.set({1, 1, 2027});
    EXPECT_EQ(calendar.today(), (Date{1, 1, 2027}));
}

class LogSinkTest : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep tests that run at the same time out of each
        // other's directory.
        m_dir = std::filesystem::temp_directory_path() /
                ("sabora-log-" + std::to_string(::getpid()) + "-" +
                 testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    static std::string contents(const std::filesystem::path& file) {
        // Binary, so that line ends are compared as the bytes written.
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    std::filesystem::path m_dir;
};

TEST_F(LogSinkTest, EveryWriteIsOneLineInConsoleAndFileAndKeptWhole) {
    const auto file = m_dir / "run.log";
    // The temporary stream closes at the end of this statement, so the line is on disk before the
    // sink opens the file. The sink must add to it and not start the file anew.
    std::ofstream(file) << "earlier run\n";
    std::ostringstream console;
    LogSink log(console, file);

    log.write("Received Registration Token :abc");
    // Console and file get the breaks spelled out as \n and \r, which keeps one write on one line,
    // while takeLines gives the text back with its real breaks.
    log.write("two\nlines\r\nin one");
    log.write("");

    const std::string expected = "Received Registration Token :abc\n"
                                 "two\\nlines\\r\\nin one\n"
                                 "\n";
    EXPECT_EQ(console.str(), expected);
    EXPECT_EQ(contents(file), "earlier run\n" + expected);
    EXPECT_EQ(log.takeLines(), (std::vector<std::string>{"Received Registration Token :abc",
                                                         "two\nlines\r\nin one", ""}));
    EXPECT_TRUE(log.takeLines().empty());
    log.write("later");
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{"later"});
}

TEST_F(LogSinkTest, KeepsOnlyTheNewestLinesForTheDriver) {
    std::ostringstream console;
    LogSink log(console, std::nullopt);
    // One line more than the sink keeps, so the oldest, "0", is dropped and "1" becomes the first.
    for (std::size_t i = 0; i <= LogSink::kKeptLines; ++i)
        log.write(std::to_string(i));
    const auto lines = log.takeLines();
    ASSERT_EQ(lines.size(), LogSink::kKeptLines);
    EXPECT_EQ(lines.front(), "1");
    EXPECT_EQ(lines.back(), std::to_string(LogSink::kKeptLines));
}

TEST_F(LogSinkTest, ALongLineIsCutWithANoteOfHowMuch) {
    std::ostringstream console;
    LogSink log(console, m_dir / "run.log");
    const std::string reply(10 * 1024 * 1024, 'x');
    log.write(reply);
    // 10 MiB are 10485760 bytes; less the 4096 kept, 10481664 are cut.
    const std::string expected = std::string(4096, 'x') + " [10481664 more bytes cut]";
    EXPECT_EQ(console.str(), expected + "\n");
    EXPECT_EQ(contents(m_dir / "run.log"), expected + "\n");
    EXPECT_EQ(log.takeLines(), std::vector<std::string>{expected});
    // The cut falls between characters, never inside one; a line at the bound stays whole.
    std::string accented;
    for (int i = 0; i < 3000; ++i)
        accented += "\xC3\xA9";
    // The "a" shifts the two-byte characters so that the bound of 4096 falls inside one. The line
    // therefore ends a byte earlier: 1 + 4094 = 4095 bytes are kept of 6001, and 1906 are cut.
    log.write("a" + accented);
    log.write(std::string(4096, 'y'));
    const auto lines = log.takeLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "a" + accented.substr(0, 4094) + " [1906 more bytes cut]");
    EXPECT_EQ(lines[1], std::string(4096, 'y'));
}

TEST_F(LogSinkTest, AFileThatCannotBeOpenedIsAnErrorAtOnce) {
    std::ostringstream console;
    // The parent directory does not exist, so the file cannot be created and the constructor
    // throws.
    EXPECT_THROW(LogSink(console, m_dir / "missing" / "run.log"), std::runtime_error);
}

TEST(StdRandom, StaysWithinBothEndsAndReachesEach) {
    StdRandom random;
    std::set<int> seen;
    // With ten possible values, 2000 draws miss one of them with a chance so small that the test
    // does not fail by luck.
    for (int i = 0; i < 2000; ++i) {
        const int n = random.between(1000, 1009);
        ASSERT_GE(n, 1000);
        ASSERT_LE(n, 1009);
        seen.insert(n);
    }
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(random.between(7, 7), 7);
    // Bounds given the wrong way round are accepted and taken as the same range.
    const int reversed = random.between(5, 2);
    EXPECT_GE(reversed, 2);
    EXPECT_LE(reversed, 5);
}

TEST(EventPushClient, RaisesEveryHandlerInTheOrderSubscribed) {
    EventPushClient push;
    std::vector<std::string> calls;
    push.onTokenReceived([&](const std::string& t) { calls.push_back("first token " + t); });
    push.onMessageReceived([&](const std::string& s) { calls.push_back("message " + s); });
    // Subscribed after the message handler, yet it runs before it below: tokens and messages go to
    // separate handlers, and the order counts within one kind.
    push.onTokenReceived([&](const std::string& t) { calls.push_back("second token " + t); });

    push.raiseToken("T1");
    push.raiseMessage("+201000000000");
    EXPECT_EQ(calls, (std::vector<std::string>{"first token T1", "second token T1",
                                               "message +201000000000"}));
}

TEST(EventPushClient, AHandlerMaySubscribeAnotherWhileRaised) {
    EventPushClient push;
    int later = 0;
    // Twenty handlers that each subscribe another make the list grow a good deal while it is being
    // walked.
    for (int i = 0; i < 20; ++i) {
        push.onTokenReceived([&](const std::string&) {
            push.onTokenReceived([&](const std::string&) { ++later; });
        });
    }
    push.raiseToken("T");
    // Handlers added during a raise wait for the next one. The second raise runs the 20 added by
    // the first, and the 20 it adds itself wait again, so the count is 20.
    EXPECT_EQ(later, 0);
    push.raiseToken("T");
    EXPECT_EQ(later, 20);
}

} // namespace
} // namespace sabora
