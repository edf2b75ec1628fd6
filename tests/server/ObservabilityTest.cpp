// What a school's monitoring sees: /healthz, the /metrics scrape (read back by the Prometheus
// client's own parser), who may read it, and the request log with its rotation.
#include "server/http/Observability.h"
#include "PgCluster.h"
#include "RawClient.h"
#include "StoreTest.h"
#include "server/Health.h"
#include "server/http/AddressAllow.h"
#include "server/http/Metrics.h"
#include "server/http/RequestLog.h"
#include "server/store/Migrations.h"
#include "tests/support/ChildProcess.h"

#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace sabora::test {
namespace {

using namespace std::chrono_literals;
using server::AddressAllow;
using server::Metrics;
using server::Observability;
using server::ObservabilitySettings;

// One sample of a scrape as the Prometheus parser read it.
struct Sample {
    // Lookups go by name and labels, so the buckets, sum and count of one histogram are separate
    // samples here, told apart by the suffix of their names.
    std::string family;
    std::string type;
    std::string name;
    std::map<std::string, std::string> labels;
    double value = 0;
};

// Parses the text with the Prometheus client; fails the test when it does not parse.
std::vector<Sample> parseScrape(const std::string& text) {
    // The directory lives until the function returns, so the file is still there while the parser
    // runs.
    TempDir dir;
    const std::string file = dir.path() + "/scrape.txt";
    // The stream is a temporary: it is flushed and closed at the end of this statement, before the
    // child process opens the file.
    std::ofstream(file, std::ios::binary) << text;
    const Finished done = runToEnd({"/usr/bin/python3", SABORA_METRICS_PARSE, file});
    // An EXPECT rather than an ASSERT, since an ASSERT cannot be used in a function that returns a
    // value. After a failure the loop still runs over whatever the parser printed.
    EXPECT_EQ(done.status, 0) << done.errors << "\n" << text;
    std::vector<Sample> samples;
    std::istringstream lines(done.output);
    for (std::string line; std::getline(lines, line);) {
        // The parser prints one JSON object per line. A line that is not JSON, or lacks a field of
        // the expected type, throws and so fails the test.
        const auto j = nlohmann::json::parse(line);
        samples.push_back({j["family"], j["type"], j["name"],
                           j["labels"].get<std::map<std::string, std::string>>(), j["value"]});
    }
    return samples;
}

// The value of the sample with this name and these labels; -1 when there is none.
double valueOf(const std::vector<Sample>& samples, const std::string& name,
               const std::map<std::string, std::string>& labels = {}) {
    // The whole label set must be equal, not just contain the given labels. A bucket is therefore
    // found only when its "le" label is asked for as well.
    for (const Sample& s : samples)
        if (s.name == name && s.labels == labels)
            return s.value;
    // Keeps a missing sample apart from one that stands at 0, which several tests rely on to prove
    // that a metric is, or is not, exposed.
    return -1;
}

// ---- The exposition format ----

TEST(Exposition, EscapesLabelValues) {
    // Each pair holds the raw value and its escaped form, both written with C++ escapes on top.
    // The fifth value is three characters (backslash, quote, newline) and becomes six.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"back\\slash", "back\\\\slash"},
        {"a \"quote\"", "a \\\"quote\\\""},
        {"two\nlines", "two\\nlines"},
        {"\\\"\n", "\\\\\\\"\\n"},
        {"", ""},
    };
    for (const auto& [value, escaped] : cases)
        EXPECT_EQ(server::escapeLabelValue(value), escaped) << value;
}

TEST(Exposition, WritesNumbersShortAndExact) {
    // The text is the shortest that reads back as the same double: 0.1 stays "0.1", while
    // 0.011157553000000002 needs all its digits. Whole numbers such as 12345678 must not slip into
    // exponent form and lose digits.
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {1, "1"},
        {10, "10"},
        {0.1, "0.1"},
        {0.0005, "0.0005"},
        {0.011157553000000002, "0.011157553000000002"},
        {1e-7, "1e-07"},
        {3e20, "3e+20"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {12345678, "12345678"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(server::formatNumber(value), text) << value;
}

TEST(Exposition, LabelValuesReadBackWhole) {
    Metrics m;
    // Holds all three characters that need escaping in a label value, so one left raw would break
    // the parse or change the value read back.
    const std::string awkward = "back\\slash \"quote\"\nnewline";
    // The counter is registered without a suffix and scraped as t_things_total. A raw newline in
    // the help text would end its comment line early and leave the rest as a broken sample.
    m.counter("t_things", "Things, with a \\ and a\nnewline in the help.", {"kind"})
        .add({awkward}, 3);
    m.histogram("t_seconds", "Durations.", {"kind"}, {0.1, 1}).observe({awkward}, 0.5);
    const auto samples = parseScrape(m.render());
    EXPECT_EQ(valueOf(samples, "t_things_total", {{"kind", awkward}}), 3);
    // 0.5 lies above the bound 0.1 and below 1, so the first bucket stays at 0 while the buckets
    // for 1 and +Inf both count it.
    EXPECT_EQ(valueOf(samples, "t_seconds_bucket", {{"kind", awkward}, {"le", "0.1"}}), 0);
    EXPECT_EQ(valueOf(samples, "t_seconds_bucket", {{"kind", awkward}, {"le", "1"}}), 1);
    EXPECT_EQ(valueOf(samples, "t_seconds_bucket", {{"kind", awkward}, {"le", "+Inf"}}), 1);
    EXPECT_EQ(valueOf(samples, "t_seconds_sum", {{"kind", awkward}}), 0.5);
    EXPECT_EQ(valueOf(samples, "t_seconds_count", {{"kind", awkward}}), 1);
}

TEST(Exposition, HistogramBucketsAreCumulative) {
    Metrics m;
    auto& h = m.histogram("t_seconds", "Durations.", {}, {0.01, 0.1, 1});
    // Running totals: 0.005 and 0.01 give 2 for the first bound, 0.05 makes 3, 0.5 makes 4, and
    // 5.0 is past every finite bound, so only +Inf reaches 5. The count must equal the +Inf
    // bucket.
    for (double v : {0.005, 0.01, 0.05, 0.5, 5.0})
        h.observe({}, v);
    // The raw text is searched, which also pins how the bounds are spelled. The newline in each
    // needle keeps a 2 from matching the start of a longer number.
    const std::string text = m.render();
    // A value on a bound counts in that bucket (le: less or equal).
    EXPECT_NE(text.find("t_seconds_bucket{le=\"0.01\"} 2\n"), std::string::npos) << text;
    EXPECT_NE(text.find("t_seconds_bucket{le=\"0.1\"} 3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("t_seconds_bucket{le=\"1\"} 4\n"), std::string::npos) << text;
    EXPECT_NE(text.find("t_seconds_bucket{le=\"+Inf\"} 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("t_seconds_count 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("# TYPE t_seconds histogram\n"), std::string::npos) << text;
}

// ---- The allow-list ----

TEST(AddressAllowList, AllowsWhatItsRangesHold) {
    struct Case {
        const char* list;
        const char* address;
        bool allowed;
    };
    // Prefix lengths apply per address family, except that IPv4 also counts as its IPv6-mapped
    // form. A mapped /104 leaves 104 - 96 = 8 bits of the IPv4 address to compare, and the IPv6
    // range of length 0 holds IPv4 too, while the IPv4 range of length 0 holds no plain IPv6. An
    // empty list allows nobody, and an address that cannot be read is denied without throwing.
    const Case cases[] = {
        {"127.0.0.0/8,::1", "127.0.0.1", true},
        {"127.0.0.0/8,::1", "127.255.3.4", true},
        {"127.0.0.0/8,::1", "128.0.0.1", false},
        {"127.0.0.0/8,::1", "::1", true},
        {"127.0.0.0/8,::1", "::2", false},
        {"127.0.0.0/8,::1", "::ffff:127.0.0.1", true}, // IPv4-mapped, as a dual-stack socket says
        {"127.0.0.0/8,::1", "::ffff:10.0.0.1", false},
        {"127.0.0.1/32", "127.0.0.2", false},
        {" 10.0.0.0/8 , 192.168.1.0/24 ", "192.168.1.200", true},
        {"10.0.0.0/8, 192.168.1.0/24", "192.168.2.1", false},
        {"10.1.2.3/8", "10.200.0.1", true}, // host bits in the range are ignored
        {"10.0.0.5", "10.0.0.5", true},     // an address alone is a range of one
        {"10.0.0.5", "10.0.0.6", false},
        {"0.0.0.0/0", "203.0.113.9", true},
        {"0.0.0.0/0", "2001:db8::1", false},
        {"2001:db8::/32", "2001:db8:ffff::5", true},
        {"2001:db8::/32", "2001:db9::1", false},
        {"::ffff:10.0.0.0/104", "10.9.9.9", true}, // a mapped range holds the IPv4 addresses
        {"fe80::/10", "fe80::1%eth0", true},       // the zone is not part of the address
        {"::/0", "198.51.100.1", true},
        {"", "127.0.0.1", false},
        {"127.0.0.0/8", "not an address", false},
        {"127.0.0.0/8", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AddressAllow::parse(c.list).allows(c.address), c.allowed)
            << c.list << " / " << c.address;
}

TEST(AddressAllowList, RefusesWhatIsNoRange) {
    // One bad entry refuses the whole list, even beside a good one. Blanks are accepted around an
    // entry but not inside it, and an empty entry, as a trailing comma leaves, is an error,
    // although a wholly empty list is not.
    for (const char* bad :
         {"10.0.0.0/33", "::1/129", "10.0.0.0/", "10.0.0.0/8x", "10.0.0.0/-1", "1.2.3", "localhost",
          "127.0.0.1,", ",", "10.0.0.0/8/8", "10.0.0.0/0008", "::1 ::2"})
        EXPECT_THROW(AddressAllow::parse(bad), std::invalid_argument) << bad;
}

TEST(AddressAllowList, BadListStopsTheServerAtStart) {
    TempDir dir;
    const Finished done =
        runToEnd({SABORA_SERVER_BINARY, "serve", "--db", "sqlite:" + dir.path() + "/s.db",
                  "--listen", "127.0.0.1:0", "--metrics-allow", "127.0.0.0/8,10.0.0.0/40"});
    // The first range is good and the second asks for 40 bits of a 32-bit address. The process
    // must end by itself with status 2 and name the bad entry, so an operator can find it in a
    // long list.
    EXPECT_EQ(done.status, 2);
    EXPECT_NE(done.errors.find("10.0.0.0/40"), std::string::npos) << done.errors;
}

// ---- The request log ----

TEST(RequestLogLine, HoldsTheRequestAndNothingElse) {
    // 2026-12-25T01:44:30.123Z
    const auto at = std::chrono::system_clock::time_point(1'798'163'070'123ms);
    struct Case {
        server::Observed observed;
        const char* line;
    };
    // The duration is written in milliseconds with three decimals: 3214us becomes 3.214. Blanks,
    // quotes, newlines and non-ASCII bytes in a path are percent-encoded byte by byte, so a
    // request cannot add a field or start a line of its own. An empty method or path becomes "-",
    // which keeps the number of fields fixed, and a blank inside a method becomes "_".
    const Case cases[] = {
        {{"POST", "/Verify_Credentials.php", "127.0.0.1", 200, 3214us, 17},
         "2026-12-25T01:44:30.123Z 127.0.0.1 POST /Verify_Credentials.php 200 3.214 17\n"},
        {{"GET", "/a b\n\"c\"\\", "::1", 404, 0us, 17},
         "2026-12-25T01:44:30.123Z ::1 GET /a%20b%0A%22c%22%5C 404 0.000 17\n"},
        {{"", "", "10.0.0.1", 400, 1500us, 12},
         "2026-12-25T01:44:30.123Z 10.0.0.1 - - 400 1.500 12\n"},
        {{"GE T", "/\xd9\x85", "10.0.0.1", 200, 0us, 0},
         "2026-12-25T01:44:30.123Z 10.0.0.1 GE_T /%D9%85 200 0.000 0\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::requestLogLine(c.observed, at), c.line);
    // The path is 1001 characters long. It is cut and marked with "...", and the fields after it
    // must survive the cut, hence the search for the status right behind the dots.
    const std::string longPath = "/" + std::string(1000, 'x');
    const std::string cut = server::requestLogLine({"GET", longPath, "10.0.0.1", 404, 0us, 0}, at);
    EXPECT_LT(cut.size(), 400u);
    EXPECT_NE(cut.find("x... 404"), std::string::npos) << cut;
}

TEST(RequestLogLine, TimeIsUtcCalendarTime) {
    // The time is worked out without the C library: a leap day, a year's end, the epoch.
    const std::pair<std::chrono::milliseconds, const char*> cases[] = {
        {1'709'251'199'999ms, "2024-02-29T23:59:59.999Z"},
        {1'767'225'600'000ms, "2026-01-01T00:00:00.000Z"},
        {0ms, "1970-01-01T00:00:00.000Z"},
    };
    for (const auto& [sinceEpoch, time] : cases) {
        // 999'499ns is 0.999499 ms, which must show as 0.999 and not be pushed up to 1.000.
        const std::string line =
            server::requestLogLine({"GET", "/", "::1", 200, 999'499ns, 0},
                                   std::chrono::system_clock::time_point(sinceEpoch));
        EXPECT_EQ(line, std::string(time) + " ::1 GET / 200 0.999 0\n");
    }
}

TEST(RequestLogWriter, EveryThreadsLinesAreWrittenInTheirOrder) {
    // The mutex and the vector are declared before the log, so they outlive it and its callback
    // can use them until the log is gone.
    std::mutex m;
    std::vector<std::string> written;
    constexpr int kThreads = 8, kLines = 500;
    {
        server::RequestLog log(
            [&](std::string_view text) {
                // The callback need not run on the test's own thread, so the vector is guarded
                // here and wherever it is read while the log still exists.
                std::lock_guard lock(m);
                written.emplace_back(text);
            },
            {});
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&log, t] {
                for (int i = 0; i < kLines; ++i)
                    log.add("t" + std::to_string(t) + " " + std::to_string(i) + "\n");
            });
        // Clearing the vector joins every thread, so all lines have been added before drain()
        // waits for them to be written. Draining earlier could miss lines still to come.
        threads.clear();
        log.drain();
        std::lock_guard lock(m);
        // 8 threads of 500 lines make 4000 callback calls, one for each line. With nothing
        // dropped, the default buffer must have held whatever the writer was behind by.
        EXPECT_EQ(written.size(), std::size_t{kThreads * kLines});
        EXPECT_EQ(log.dropped(), 0u);
    }
    // Lines of different threads may interleave in any way; only the order within one thread is
    // fixed. A thread seen for the first time starts at 0, so its lines must read 0, 1, 2 and so
    // on, without a gap or a repeat.
    std::map<std::string, int> next; // per thread, the line it should write next
    for (const std::string& line : written) {
        const std::string thread = line.substr(0, line.find(' '));
        EXPECT_EQ(line, thread + " " + std::to_string(next[thread]++) + "\n");
    }
}

TEST(Exposition, CountsFromManyThreadsSumInOneSeries) {
    Metrics m;
    auto& c = m.counter("t_things", "Things.", {"kind"});
    auto& h = m.histogram("t_seconds", "Durations.", {"kind"}, {1});
    {
        // The block ends by joining the threads, so the render below sees every count.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 8; ++t)
            threads.emplace_back([&] {
                const std::string_view kind = "a";
                for (int i = 0; i < 1000; ++i) {
                    // The label is passed as a view over one string on this thread's stack. It
                    // must reach the same series as the add() with an owned label further down, or
                    // the total would be split in two.
                    c.addLabels(server::LabelView(&kind, 1));
                    h.observeLabels(server::LabelView(&kind, 1), 0.5);
                }
                c.add({"a"}, 0.5);
            });
    }
    const auto samples = parseScrape(m.render());
    // 8 x 1000 single counts plus 8 x 0.5 make 8004. The histogram gets 8 x 1000 observations of
    // 0.5, a sum of 4000. Halves are exact in binary, so comparing doubles for equality holds here
    // and a lost update would show.
    EXPECT_EQ(valueOf(samples, "t_things_total", {{"kind", "a"}}), 8004);
    EXPECT_EQ(valueOf(samples, "t_seconds_count", {{"kind", "a"}}), 8000);
    EXPECT_EQ(valueOf(samples, "t_seconds_bucket", {{"kind", "a"}, {"le", "1"}}), 8000);
    EXPECT_EQ(valueOf(samples, "t_seconds_sum", {{"kind", "a"}}), 4000);
}

TEST(RequestLogSize, ReadsSizesWithUnits) {
    // Units are powers of 1024 and may be in either case; a number alone means bytes.
    const std::pair<const char*, std::size_t> good[] = {
        {"100", 100},
        {"512K", 512 * 1024},
        {"10M", 10 * 1024 * 1024},
        {"10m", 10 * 1024 * 1024},
        {"1G", 1024 * 1024 * 1024},
    };
    for (const auto& [text, bytes] : good)
        EXPECT_EQ(server::parseByteSize(text), bytes) << text;
    // Zero is refused along with malformed text, as are signs, fractions, leading blanks and
    // two-letter units.
    for (const char* bad : {"", "M", "0", "10X", "-1", "1.5M", "10MB", " 10M"})
        EXPECT_THROW(server::parseByteSize(bad), std::invalid_argument) << bad;
}

// The lines (by number) that each of FILE, FILE.1, FILE.2, ... holds.
std::vector<std::vector<int>> filesAfter(std::size_t maxBytes, int keep, int lines) {
    TempDir dir;
    const std::string path = dir.path() + "/requests.log";
    {
        // The file is closed at the end of this block, before its contents are read back.
        server::RotatingFile file(path, maxBytes, keep);
        char line[32];
        for (int i = 1; i <= lines; ++i) {
            std::snprintf(line, sizeof line, "line %04d\n", i); // 10 bytes
            file.write(line);
        }
    }
    std::vector<std::vector<int>> out;
    // FILE itself may be missing without ending the search, but the first gap among the numbered
    // files does. At most FILE.9 is looked at, so a case must not keep more than nine old files.
    for (int n = 0; n < 10; ++n) {
        const std::string name = n == 0 ? path : path + "." + std::to_string(n);
        if (!std::filesystem::exists(name)) {
            if (n > 0)
                break;
            continue;
        }
        std::ifstream in(name);
        std::vector<int> held;
        // Skips the five characters of "line "; the zero-padded rest is read as decimal, so "0007"
        // gives 7.
        for (std::string l; std::getline(in, l);)
            held.push_back(std::stoi(l.substr(5)));
        out.push_back(held);
    }
    return out;
}

TEST(RequestLogRotation, MovesFullFilesAlongAndKeepsSoMany) {
    struct Case {
        std::size_t maxBytes;
        int keep;
        int lines;                           // of 10 bytes each
        std::vector<std::vector<int>> files; // FILE, FILE.1, FILE.2, ...
    };
    const Case cases[] = {
        {1000, 5, 5, {{1, 2, 3, 4, 5}}},
        {25, 2, 5, {{5}, {3, 4}, {1, 2}}},
        {20, 2, 10, {{9, 10}, {7, 8}, {5, 6}}}, // the oldest files dropped
        {20, 5, 4, {{3, 4}, {1, 2}}},           // a file just full stays until the next line
        {10, 1, 3, {{3}, {2}}},
        {25, 0, 5, {{5}}},     // none kept: the file starts again
        {5, 3, 2, {{2}, {1}}}, // a line longer than the bound still goes whole into a file
    };
    for (const Case& c : cases)
        EXPECT_EQ(filesAfter(c.maxBytes, c.keep, c.lines), c.files)
            << c.maxBytes << " bytes, keep " << c.keep << ", " << c.lines << " lines";
}

TEST(RequestLogRotation, CountsWhatTheFileHeldBefore) {
    TempDir dir;
    const std::string path = dir.path() + "/requests.log";
    std::ofstream(path) << "an earlier line of 25 b\n";
    // The text already there is 24 bytes with its newline, and 24 + 10 = 34 passes the bound of
    // 30, so it moves to FILE.1 first. A writer that started counting at zero would have appended
    // instead. The temporary closes the file before it is read.
    server::RotatingFile(path, 30, 2).write("line 0001\n");
    EXPECT_EQ(readFile(path), "line 0001\n");
    EXPECT_EQ(readFile(path + ".1"), "an earlier line of 25 b\n");
}

TEST(RequestLogWriter, DropsAndCountsLinesPastItsBuffer) {
    // Everything the callback uses is declared before the log, so it outlives the log.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::vector<std::string> written;
    {
        server::RequestLog log(
            [&](std::string_view text) {
                std::unique_lock lock(m);
                cv.wait(lock, [&] { return release; }); // a disk that does not answer
                written.emplace_back(text);
            },
            {}, 2);
        log.add("first\n");
        // The writer holds "first" (or soon will); two more fill the buffer, the rest drop.
        for (int i = 0; i < 10; ++i)
            log.add("more\n");
        // If the writer has already taken "first", two of the ten lines fit in the buffer and 8
        // drop. If it has not, "first" fills one of the two places, only one more fits and 9 drop.
        EXPECT_GE(log.dropped(), 8u);
        EXPECT_LE(log.dropped(), 9u);
        {
            // The flag is set under the mutex, so the waiting callback cannot miss the change
            // between testing it and going to sleep.
            std::lock_guard lock(m);
            release = true;
        }
        cv.notify_all();
        // Must come after the release: the writer is stuck in the callback until then, and
        // draining would wait for it without end.
        log.drain();
        // Each of the 11 lines added was either written or counted as dropped, whichever way the
        // timing fell.
        EXPECT_EQ(written.size() + log.dropped(), 11u);
    }
    // A full buffer turns away the new line and keeps the old ones, so the earliest line is still
    // the first one written.
    EXPECT_EQ(written.front(), "first\n");
}

// ---- Over HTTP ----

class ObservedTest : public EveryStore {
protected:
    void SetUp() override {
        EveryStore::SetUp();
        // A skip in the base SetUp() returns only from that function, so it has to be checked here
        // before a server is started on a store that is not there.
        if (IsSkipped())
            return;
        ObservabilitySettings s;
        s.requestLog = logPath();
        // Shared between the server, which reports to it, and the fixture, which drains its log.
        m_watch = std::make_shared<Observability>(s);
        m_server = std::make_unique<TestServer>(GetParam(), server::Settings{}, "",
                                                TestServer::listenDefaults(), m_watch);
    }
    std::string logPath() const { return m_dir.path() + "/requests.log"; }
    std::vector<Sample> scrape() {
        const Reply r = m_server->browser().get("/metrics");
        EXPECT_EQ(r.status, 200) << r.body;
        return parseScrape(r.body);
    }
    std::string log() {
        // Lines are written behind the requests, so without the drain the file could lack the
        // latest ones.
        m_watch->drainLog();
        return readFile(logPath());
    }

    // Members are destroyed in reverse order: the server first, then the fixture's hold on the
    // observer, and the directory with the log file last.
    TempDir m_dir;
    std::shared_ptr<Observability> m_watch;
    std::unique_ptr<TestServer> m_server;
};

// A sample's value; 0 when there is none (a counter not moved yet).
double count(const std::vector<Sample>& samples, const std::string& name,
             const std::map<std::string, std::string>& labels = {}) {
    // Turns the -1 of a missing sample into 0. Otherwise a counter that first appears between two
    // scrapes would seem to grow by 1 - (-1) = 2.
    return std::max(0.0, valueOf(samples, name, labels));
}

TEST_P(ObservedTest, CountsTheRequestsItWasSent) {
    // A scrape is counted after its own text is made. This one therefore shows up in the later
    // scrape as the single /metrics request, and the later one does not count itself.
    const auto before = scrape();
    m_server->addTeacher("Teacher_Alpha", "Physics");
    auto [student, id] = m_server->student("mona"); // registration.php, Verify_Credentials.php
    m_server->link(student, id, "Teacher_Alpha");   // Check_Code.php
    EXPECT_EQ(m_server->browser().get("/no/such/place?secret=1").status, 404);
    RawClient raw(m_server->port());
    raw.send("NOT A REQUEST\r\n\r\n");
    const auto refused = raw.replies(1);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].status, 400);
    const auto after = scrape();

    const std::string requests = "sabora_http_requests_total";
    auto grew = [&](const std::string& name, const std::map<std::string, std::string>& labels) {
        return count(after, name, labels) - count(before, name, labels);
    };
    const std::pair<std::string, std::string> asked[] = {
        {"/registration.php", "200"},
        {"/Verify_Credentials.php", "200"},
        {"/Check_Code.php", "200"},
        {"/metrics", "200"},
        {"other", "404"},
        {"other", "400"},
    };
    for (const auto& [endpoint, status] : asked)
        EXPECT_EQ(grew(requests, {{"endpoint", endpoint}, {"status", status}}), 1)
            << endpoint << " " << status;
    // Summing every series also catches a request counted under labels the table above does not
    // list. The six are the three pages, the unknown path, the malformed request and the first
    // scrape.
    double total = 0;
    for (const Sample& s : after)
        if (s.name == requests)
            total += s.value;
    for (const Sample& s : before)
        if (s.name == requests)
            total -= s.value;
    EXPECT_EQ(total, 6);
    EXPECT_EQ(grew("sabora_http_refusals_total", {{"reason", "malformed"}}), 1);

    // A latency for each request, in buckets that add up.
    const std::string latency = "sabora_http_request_duration_seconds";
    EXPECT_EQ(grew(latency + "_count", {{"endpoint", "/Check_Code.php"}}), 1);
    // The +Inf bucket takes in every observation, so it must equal the count.
    EXPECT_EQ(count(after, latency + "_bucket", {{"endpoint", "/Check_Code.php"}, {"le", "+Inf"}}),
              count(after, latency + "_count", {{"endpoint", "/Check_Code.php"}}));
    EXPECT_GT(count(after, latency + "_sum", {{"endpoint", "/Check_Code.php"}}), 0);

    // What the client chose never becomes a label.
    for (const Sample& s : after)
        for (const auto& [label, value] : s.labels)
            EXPECT_EQ(value.find("no/such"), std::string::npos) << s.name;

    EXPECT_GE(count(after, "sabora_http_open_connections"), 1); // the scrape's own
    // Looked up with valueOf() and not count(), so that a metric missing from the scrape gives -1
    // and fails instead of passing as 0.
    EXPECT_EQ(valueOf(after, "sabora_password_hashes_in_progress"), 0);
    EXPECT_EQ(valueOf(after, "sabora_request_log_dropped_total"), 0);
    // The write-group counter belongs to the SQLite store only; on another store the sample must
    // be absent, not just 0.
    if (GetParam() == StoreKind::Sqlite)
        EXPECT_GT(grew("sabora_store_write_groups_total", {}), 0); // the registration wrote
    else
        EXPECT_EQ(valueOf(after, "sabora_store_write_groups_total"), -1);
}

TEST_P(ObservedTest, LogsEachRequestWithoutWhatItCarried) {
    m_server->addTeacher("Teacher_Alpha", "Physics");
    auto [student, id] = m_server->student("mona");
    const std::string code = m_server->issueCodes("Teacher_Alpha", 1).at(0);
    ASSERT_EQ(student
                  .post("/Check_Code.php",
                        {{"Code", code}, {"Teacher", "Teacher_Alpha"}, {"ID", std::to_string(id)}})
                  .status,
              200);
    student.get("/Open_Schedule.php?teacher=Teacher_Alpha");
    const std::string text = log();

    // The cookie reads name=value, and only the value is searched for. An empty token has to stop
    // the test, because an empty string is found in any text and would fail the search below for a
    // misleading reason.
    const std::string token = student.cookie().substr(student.cookie().find('=') + 1);
    ASSERT_FALSE(token.empty());
    // The query key is listed next to its value, so a log that kept the query string fails even if
    // the value were blanked out.
    const std::string secrets[] = {"secret123", code,          token,  "Teacher_Alpha",
                                   "teacher=",  "01012345678", "Nile", "mona"};
    for (const std::string& secret : secrets)
        EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in\n" << text;

    // The pattern must match the whole line, so an extra field fails too. The path may hold no
    // blank, which is what keeps the line splittable.
    const std::regex line(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z 127\.0\.0\.1 (GET|POST) /\S* )"
                          R"(\d{3} \d+\.\d{3} \d+)");
    std::istringstream lines(text);
    int n = 0;
    for (std::string l; std::getline(lines, l); ++n)
        EXPECT_TRUE(std::regex_match(l, line)) << l;
    // Two requests come from creating the student and two are made above; helpers may add more.
    EXPECT_GE(n, 4);
    EXPECT_NE(text.find(" POST /Verify_Credentials.php 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" POST /Check_Code.php 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" GET /Open_Schedule.php "), std::string::npos) << text;
}

TEST_P(ObservedTest, HealthIsOk) {
    const Reply r = m_server->browser().get("/healthz");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "ok");
    // The path must match as a whole: a longer path under it is an unknown page.
    EXPECT_EQ(m_server->browser().get("/healthz/more").status, 404);
}

SABORA_ON_EVERY_STORE(ObservedTest);

TEST(Observed, MetricsOnlyForAllowedAddresses) {
    ObservabilitySettings s;
    s.metricsAllow = "127.0.0.1/32";
    s.requestLog = "off";
    TestServer server(StoreKind::Sqlite, {}, "", TestServer::listenDefaults(),
                      std::make_shared<Observability>(s));
    Browser other = server.browser();
    other.setSourceAddress("127.0.0.2");
    const Reply refused = other.get("/metrics");
    EXPECT_EQ(refused.status, 404);
    // A refused address gets the same status and body as for a page that does not exist, so the
    // reply does not tell it that metrics are served here.
    EXPECT_EQ(refused.body, server.browser().get("/no_such_endpoint.php").body);
    EXPECT_EQ(other.get("/healthz").status, 200); // no data in it: public
    const Reply allowed = server.browser().get("/metrics");
    EXPECT_EQ(allowed.status, 200);
    EXPECT_NE(allowed.body.find("# TYPE sabora_http_requests_total counter"), std::string::npos);
}

TEST(Observed, CountsTheTransportsOwnRefusalsByReason) {
    TempDir dir;
    ObservabilitySettings s;
    s.requestLog = dir.path() + "/requests.log";
    auto watch = std::make_shared<Observability>(s);
    server::Listen listen = TestServer::listenDefaults();
    // With one connection per address, each case below needs a source address of its own, or an
    // earlier connection still closing could turn its answer into a 503.
    listen.maxConnectionsPerAddress = 1;
    TestServer server(StoreKind::Sqlite, {}, "", listen, watch);
    struct Case {
        const char* from; // an address of its own: one connection each
        std::string bytes;
        int status;
    };
    // None of these requests reaches a page. The 413 case announces a body of 99,999,999 bytes and
    // sends none of it, so the answer has to come from the header alone.
    const Case cases[] = {
        {"127.0.0.2", "NOT A REQUEST\r\n\r\n", 400},
        {"127.0.0.3",
         "POST /Get_Contacts.php HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999\r\n\r\n", 413},
        {"127.0.0.4", "GET / HTTP/1.1\r\nHost: x\r\nX-Big: " + std::string(9000, 'a') + "\r\n\r\n",
         431},
        {"127.0.0.7",
         "POST /Get_Contacts.php HTTP/1.1\r\nHost: x\r\nOrigin: https://elsewhere.example\r\n"
         "Content-Length: 0\r\n\r\n",
         403},
    };
    for (const Case& c : cases) {
        RawClient raw(server.port(), c.from);
        raw.send(c.bytes);
        const auto r = raw.replies(1);
        ASSERT_EQ(r.size(), 1u) << c.status;
        EXPECT_EQ(r[0].status, c.status);
    }
    RawClient held(server.port(), "127.0.0.5");
    held.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    ASSERT_EQ(held.replies(1).size(), 1u);
    // A request under way (its 100 heard), so no idle connection can be closed to make room.
    held.send("POST /Get_Contacts.php HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\n"
              "Content-Length: 14\r\n\r\n");
    const auto going = held.replies(1);
    ASSERT_EQ(going.size(), 1u);
    ASSERT_EQ(going[0].status, 100);
    RawClient past(server.port(), "127.0.0.5"); // past the ceiling of one address
    past.send("GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n");
    const auto busy = past.replies(1);
    ASSERT_EQ(busy.size(), 1u);
    EXPECT_EQ(busy[0].status, 503);

    Browser scraper = server.browser();
    scraper.setSourceAddress("127.0.0.6"); // 127.0.0.1's first connection may still be closing
    const auto samples = parseScrape(scraper.get("/metrics").body);
    for (const char* reason : {"malformed", "too_large", "headers_too_large", "busy", "forbidden"})
        EXPECT_EQ(valueOf(samples, "sabora_http_refusals_total", {{"reason", reason}}), 1)
            << reason;
    // The turned-away connection asked for /healthz but counts as "other", and its log line has
    // "-" for method and path: it is refused by address, whatever it asks.
    EXPECT_EQ(
        valueOf(samples, "sabora_http_requests_total", {{"endpoint", "other"}, {"status", "503"}}),
        1);
    watch->drainLog();
    const std::string text = readFile(s.requestLog);
    for (const char* line :
         {" 127.0.0.2 - - 400 ", " 127.0.0.3 - - 413 ", " 127.0.0.4 - - 431 ",
          " 127.0.0.5 - - 503 ", " 127.0.0.7 - - 403 ", " 127.0.0.5 GET /healthz 200 "})
        EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
}

// A SQLite store whose file can no longer be opened (a directory stands in its place).
TEST(Observed, HealthFollowsASqliteFile) {
    ObservabilitySettings s;
    s.requestLog = "off";
    TestServer server(StoreKind::Sqlite, {}, "", TestServer::listenDefaults(),
                      std::make_shared<Observability>(s));
    // The store URL is the scheme followed by the path; what is left here is the path of the
    // database file.
    const std::string file = server.storeUrl().substr(std::string("sqlite:").size());
    EXPECT_EQ(server.browser().get("/healthz").status, 200);
    // On POSIX systems a file that is already open stays usable after a rename, so it is opening
    // the path afresh that runs into the directory.
    std::filesystem::rename(file, file + ".away");
    std::filesystem::create_directory(file);
    const Reply down = server.browser().get("/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "unavailable");
    // The directory has to go first, since a file cannot be renamed over one. This works only
    // while it is empty.
    std::filesystem::remove(file);
    std::filesystem::rename(file + ".away", file);
    EXPECT_EQ(server.browser().get("/healthz").status, 200);
}

TEST(Observed, HealthFollowsPostgres) {
    if (!PgCluster::available())
        GTEST_SKIP() << "PostgreSQL is not installed";
    // A cluster of this test's own: the shared one serves other tests meanwhile.
    PgCluster cluster = PgCluster::start(false);
    // The store, clock and other services are declared before the server, so they are still alive
    // when it is destroyed.
    auto db = server::openDb(cluster.createDatabase("health"), 4);
    server::migrate(*db);
    ManualClock clock;
    server::Settings settings;
    server::Passwords passwords(server::HashCost::minimum(), 2);
    ObservabilitySettings s;
    s.requestLog = "off";
    auto watch = std::make_shared<Observability>(s);
    server::Listen listen = TestServer::listenDefaults();
    listen.observe = watch->observer();
    server::Server srv(server::Services{*db, clock, passwords, settings, nullptr, {}}, listen);
    srv.serveObservability(watch);
    // Binding comes before the thread starts, so the port is known and the browser can connect
    // without waiting for run().
    const int port = srv.bind();
    std::thread serving([&] { srv.run(); });
    Browser b(port);
    EXPECT_EQ(b.get("/healthz").status, 200);
    cluster.halt();
    const Reply down = b.get("/healthz");
    EXPECT_EQ(down.status, 503);
    EXPECT_EQ(down.body, "unavailable");
    cluster.resume();
    // The same server must recover by itself, although the halt cut the store connections it held.
    EXPECT_EQ(b.get("/healthz").status, 200);
    // The server must be stopped before the join, which waits for run() to return. The checks
    // above are EXPECTs, so a failed one still gets here; leaving with the thread unjoined would
    // end the whole process.
    srv.stop();
    serving.join();
}

// A store that never answers: the check says so within its wait instead of hanging.
class HangingDb final : public server::Db {
public:
    HangingDb() : Db(1) {}
    ~HangingDb() override { release(); }
    server::Dialect dialect() const override { return server::Dialect::Postgres; }
    void release() {
        {
            // Once set, the flag stays set: a connect() that comes later does not wait but throws
            // at once.
            std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_cv.notify_all();
    }

protected:
    std::unique_ptr<server::Connection> connect() override {
        std::unique_lock lock(m_mutex);
        // Testing the flag as the wait condition covers both a release that came before the wait
        // and a spurious wake-up.
        m_cv.wait(lock, [this] { return m_released; });
        // A connection is never handed out. After the release a waiting probe gets an exception,
        // possibly long after its caller was told the store is unavailable.
        throw std::runtime_error("the store went away");
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_released = false;
};

TEST(StoreProbeTest, AStoreThatHangsIsUnavailable) {
    HangingDb db;
    server::StoreProbe probe(db, 20ms);
    EXPECT_FALSE(probe.answers());
    // The second call must also come back within its wait, although the first attempt is still
    // stuck in connect().
    EXPECT_FALSE(probe.answers()); // while the first probe still hangs
    // Needed before the scope ends: the probe is destroyed before the store, so the release in the
    // store's destructor would come too late for an attempt still waiting.
    db.release();
}

} // namespace
} // namespace sabora::test
