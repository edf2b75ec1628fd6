// Scheduled backups: when one is due, what is pruned, and the thread that takes them, on a
// scripted clock (no real waiting).
#include "server/store/BackupSchedule.h"
#include "TestServer.h"
#include "server/store/Backup.h"
#include "server/store/Migrations.h"
#include "server/store/Upgrade.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

namespace sabora::test {
namespace {

namespace fs = std::filesystem;
using server::backupName;

// Times and lengths are in seconds here, so a case can add hours or days to a time directly.
constexpr std::int64_t kMinute = 60, kHour = 3600, kDay = 86400;
// The value is a whole minute. A name keeps no seconds, so only such a time comes back unchanged
// when its name is read.
constexpr std::int64_t kChristmas = 1'798'178'400; // 25-12-2026 06:00 UTC

TEST(BackupScheduleTest, DurationsAreMinutesHoursOrDays) {
    // 366 days is the longest length accepted and one minute the shortest listed. Zero, a missing
    // number or unit, a sign, a fraction, a leading space and a capital unit all give nullopt. So
    // does a count far past the limit, which must not wrap round into a usable number.
    const std::pair<const char*, std::optional<std::int64_t>> cases[] = {
        {"30m", 30 * kMinute}, {"1m", kMinute},
        {"6h", 6 * kHour},     {"1d", kDay},
        {"366d", 366 * kDay},  {"367d", std::nullopt},
        {"0h", std::nullopt},  {"h", std::nullopt},
        {"6", std::nullopt},   {"6x", std::nullopt},
        {"-1h", std::nullopt}, {"1.5h", std::nullopt},
        {" 6h", std::nullopt}, {"6H", std::nullopt},
        {"", std::nullopt},    {"9999999999m", std::nullopt},
    };
    for (const auto& [text, seconds] : cases)
        EXPECT_EQ(server::parseDuration(text), seconds) << text;
}

TEST(BackupScheduleTest, NamesAreTheMinuteInUtcAndReadBack) {
    EXPECT_EQ(backupName(kChristmas), "sabora-2026-12-25T0600Z.db");
    // Seconds are cut off, not rounded: 06:00:59 still gives T0600Z.
    EXPECT_EQ(backupName(kChristmas + 59), "sabora-2026-12-25T0600Z.db");
    // Six hours and one second before 06:00 is 23:59:59 of the day before, so the date must change
    // with the time.
    EXPECT_EQ(backupName(kChristmas - 6 * kHour - 1), "sabora-2026-12-24T2359Z.db");
    EXPECT_EQ(server::backupTime("sabora-2026-12-25T0600Z.db"), kChristmas);
    // 31 February, hour 24 and minute 60 have the right shape but are no real time. The rest
    // differ in shape, among them an unfinished copy and a pre-migration copy, which must not
    // count as scheduled backups.
    for (const char* other :
         {"sabora-2026-02-31T0600Z.db", "sabora-2026-12-25T2460Z.db", "sabora-2026-12-25T0600.db",
          "sabora-2026-12-25T0600Z.db.partial", "sabora-2026-12-25T0600Z-schema-2.db", "notes.txt",
          "sabora-2026-12-25T06:00Z.db", "Sabora-2026-12-25T0600Z.db"})
        EXPECT_EQ(server::backupTime(other), std::nullopt) << other;
    EXPECT_EQ(server::preMigrationName(kChristmas, 2), "sabora-2026-12-25T0600Z-schema-2.db");
}

TEST(BackupScheduleTest, TheNextBackupIsAnIntervalAfterTheNewest) {
    const std::string six = backupName(kChristmas), noon = backupName(kChristmas + 6 * kHour);
    // The field failedAt is the time of the last failed attempt, if there was one. The expected
    // next is an absolute time and may lie before now.
    struct Case {
        std::vector<std::string> names;
        std::int64_t now;
        std::int64_t every;
        std::optional<std::int64_t> failedAt;
        std::int64_t next;
    };
    // A failure outweighs an overdue backup. With the newest at 06:00 and six hours between
    // backups, the next was due at 12:00; the attempt that failed at 13:00 moves it to 13:10, so a
    // store that cannot be copied is not tried over and over without a pause.
    const Case cases[] = {
        // none yet: at once
        {{}, kChristmas, 6 * kHour, std::nullopt, kChristmas},
        {{"notes.txt", "sabora-2026-12-25T0600Z-schema-2.db"},
         kChristmas,
         kHour,
         std::nullopt,
         kChristmas},
        // the newest counts, whatever the order
        {{noon, six}, kChristmas + 7 * kHour, 6 * kHour, std::nullopt, kChristmas + 12 * kHour},
        // overdue (the server was down): a time already past, so at once
        {{six}, kChristmas + 3 * kDay, 6 * kHour, std::nullopt, kChristmas + 6 * kHour},
        // the clock went back a day: one interval from now, not a day and more
        {{noon}, kChristmas - kDay, 6 * kHour, std::nullopt, kChristmas - kDay + 6 * kHour},
        // after a failure: ten minutes later, or the interval when that is shorter
        {{}, kChristmas + 5, 6 * kHour, kChristmas, kChristmas + 10 * kMinute},
        {{six},
         kChristmas + 7 * kHour,
         6 * kHour,
         kChristmas + 7 * kHour,
         kChristmas + 7 * kHour + 10 * kMinute},
        {{}, kChristmas, 5 * kMinute, kChristmas, kChristmas + 5 * kMinute},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::nextBackupAt(c.names, c.now, c.every, c.failedAt), c.next)
            << testing::PrintToString(c.names) << " now " << c.now;
}

TEST(BackupScheduleTest, PruningKeepsTheNewestAndOnlyTouchesItsOwnFiles) {
    // Hours count from 06:00, so at(18) is midnight and carries the date of the 26th: the newest
    // has to be found across a change of day.
    auto at = [](int hours) { return backupName(kChristmas + hours * kHour); };
    using Names = std::vector<std::string>;
    struct Case {
        Names names;
        std::size_t keep;
        Names pruned;
    };
    // The lists are compared in order. Names of other shapes take no place in the count: with keep
    // 1, at(6) stays and at(0) goes, whatever else is there. Unfinished copies go even when fewer
    // backups exist than may be kept, but ".partialx" is not such a name and stays.
    const Case cases[] = {
        {{at(12), at(0), at(18), at(6)}, 2, {at(0), at(6)}},
        {{at(0), at(6)}, 2, {}},
        {{at(0)}, 5, {}},
        {{at(0), at(6), "notes.txt", "sabora-2026-12-20T0000Z-schema-2.db", "sabora.db"},
         1,
         {at(0)}},
        // what an interrupted backup left
        {{at(6), at(12) + ".partial", at(12) + ".partial-journal", at(6) + ".partialx"},
         3,
         {at(12) + ".partial", at(12) + ".partial-journal"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(server::toPrune(c.names, c.keep), c.pruned) << testing::PrintToString(c.names);
}

// Time that moves only when the backup thread waits: each wait jumps to the time asked for,
// and after the last one the thread is told to stop.
class ScriptedTimer final : public server::BackupTimer {
public:
    // The count is of waits that succeed. One more is asked for and refused, so asked() ends with
    // waits + 1 times.
    ScriptedTimer(std::int64_t start, int waits) : m_now(start), m_waitsLeft(waits) {}
    std::int64_t now() override {
        std::lock_guard lock(m_mutex);
        return m_now;
    }
    // The time is noted before the refusal, so the last entry shows when the next backup would
    // have been due.
    bool waitUntil(std::int64_t t) override {
        std::lock_guard lock(m_mutex);
        m_asked.push_back(t);
        // The old value is tested: with 5, five calls pass and the sixth finds 0. The count then
        // goes below zero, so the promise is not set a second time, which would throw.
        if (m_waitsLeft-- == 0) {
            m_done.set_value();
            return false;
        }
        // A time already past leaves the clock where it is, as a real wait would.
        m_now = std::max(m_now, t);
        return true;
    }
    // There is nothing to wake, since waitUntil returns without sleeping.
    void stop() override {}
    // To be called once for each timer: a promise gives out its future a single time and throws
    // after that.
    std::future<void> done() { return m_done.get_future(); }
    std::vector<std::int64_t> asked() {
        std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    // Guards the clock, the count and the list, which the backup thread changes while the test
    // thread may read them.
    std::mutex m_mutex;
    std::int64_t m_now;
    int m_waitsLeft;
    std::vector<std::int64_t> m_asked;
    std::promise<void> m_done;
};

std::set<std::string> namesIn(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

// Runs the backup thread for a number of waits on the scripted clock: the times it waited
// for, and what it logged.
struct Turns {
    std::vector<std::int64_t> asked;
    std::string log;
};

Turns runSchedule(server::BackupSchedule schedule, int waits) {
    auto owned = std::make_unique<ScriptedTimer>(kChristmas, waits);
    // The schedule takes over the timer, so this reference is good only while the schedule lives.
    ScriptedTimer& timer = *owned;
    std::future<void> done = timer.done();
    std::ostringstream log;
    Turns out;
    {
        server::ScheduledBackups backups(std::move(schedule), log, std::move(owned));
        // Ready once the last wait is refused, by which time the backups of the earlier turns are
        // over.
        done.wait();
        out.asked = timer.asked(); // the timer goes with the thread
    }
    // Read after the inner block, when the thread that writes to the log has ended.
    out.log = log.str();
    return out;
}

TEST(BackupScheduleTest, TheThreadTakesCheckedBackupsOnTimeAndKeepsTheNewest) {
    TestStore store(StoreKind::Sqlite);
    server::migrate(*server::openDb(store.url(), 1));
    // Drops the seven characters of "sqlite:" to leave the file path.
    const std::string file = store.url().substr(7);
    const fs::path dir = fs::path(file).parent_path() / "backups";
    fs::create_directories(dir);
    std::ofstream(dir / "notes.txt") << "the school's own file";
    // Every six hours, keep three, five waits: backups at 06:00, 12:00, 18:00, 00:00 and 06:00,
    // while the sixth time is only asked for.
    const Turns run = runSchedule({file, dir, 6 * kHour, 3}, 5);
    EXPECT_EQ(run.asked,
              (std::vector<std::int64_t>{kChristmas, kChristmas + 6 * kHour,
                                         kChristmas + 12 * kHour, kChristmas + 18 * kHour,
                                         kChristmas + 24 * kHour, kChristmas + 30 * kHour}));
    // Of the five backups those at 0 and 6 hours are pruned. The file that is not a backup stays
    // and does not use up one of the three places.
    std::set<std::string> kept{backupName(kChristmas + 12 * kHour),
                               backupName(kChristmas + 18 * kHour),
                               backupName(kChristmas + 24 * kHour), "notes.txt"};
    EXPECT_EQ(namesIn(dir), kept) << run.log;
    kept.erase("notes.txt");
    for (const std::string& name : kept) {
        EXPECT_EQ(server::checkCopy((dir / name).string()), server::knownSchemaVersion());
    }
}

TEST(BackupScheduleTest, AFailedBackupIsLoggedAndTriedAgainLater) {
    // The process id keeps test runs at the same time out of each other's directory.
    const fs::path dir =
        fs::temp_directory_path() / ("sabora-schedule-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const Turns run = runSchedule({(dir / "no-such-store.db").string(), dir, 6 * kHour, 3}, 3);
    // The first try is at once, then one every ten minutes, since that is shorter than the six
    // hours. The fourth time is asked for but not used.
    EXPECT_EQ(run.asked,
              (std::vector<std::int64_t>{kChristmas, kChristmas + 10 * kMinute,
                                         kChristmas + 20 * kMinute, kChristmas + 30 * kMinute}));
    std::istringstream lines(run.log);
    int failures = 0;
    for (std::string line; std::getline(lines, line);) {
        // Each line must be a failure, so together with the count below the log holds one line per
        // attempt and nothing else.
        EXPECT_NE(line.find("failed (no store file"), std::string::npos) << line;
        ++failures;
    }
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(fs::is_empty(dir));
    fs::remove_all(dir);
}

} // namespace
} // namespace sabora::test
