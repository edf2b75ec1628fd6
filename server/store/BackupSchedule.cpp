/*
 * Backs up a SQLite store at a fixed interval on a thread of its own and removes the oldest
 * copies. The folder is the schedule's memory: each copy carries its time in its name, so run()
 * lists the folder, reckons the next time from the newest name, waits, writes a copy and prunes. A
 * restart therefore picks up the same rhythm; only the time of a failed try is held in memory and
 * lost. Stopping the timer is what ends the loop.
 */
#include "server/store/BackupSchedule.h"

#include "server/store/Backup.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace sabora::server {
namespace {

namespace fs = std::filesystem;

struct Unit {
    char letter;
    std::int64_t seconds;
};
constexpr Unit kUnits[] = {{'m', 60}, {'h', 3600}, {'d', 86400}};
constexpr std::int64_t kLongest = 366 * 86400;

// "sabora-" YYYY-MM-DD "T" HHMM "Z.db"
constexpr std::string_view kPrefix = "sabora-";
constexpr std::string_view kSuffix = "Z.db";
// 7 + 10 + 1 + 4 + 4 = 26 characters. The fixed width lets backupTime cut fields by position and
// toPrune sort names as text.
constexpr std::size_t kNameLength = kPrefix.size() + 10 + 1 + 4 + kSuffix.size();
constexpr std::string_view kLeftover = ".partial";

// from_chars stops at the first character it cannot use, so the end is compared too: "12a" gives
// nullopt, not 12. It does accept a minus sign.
std::optional<int> number(std::string_view text) {
    int value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// What an interrupted backup of a scheduled name leaves: NAME.partial and its side files.
bool isLeftover(std::string_view name) {
    // The part before ".partial" must itself be a scheduled name, so a partial file of a backup
    // named by hand is not listed for removal.
    const std::size_t at = name.find(kLeftover);
    if (at == std::string_view::npos || !backupTime(name.substr(0, at)))
        return false;
    const std::string_view rest = name.substr(at + kLeftover.size());
    return rest.empty() || rest == "-journal" || rest == "-wal" || rest == "-shm";
}

std::vector<std::string> namesIn(const fs::path& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    // A folder that is missing or cannot be read gives an empty list, not an exception;
    // nextBackupAt then finds a backup due now.
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

} // namespace

std::optional<std::int64_t> parseDuration(std::string_view text) {
    if (text.size() < 2)
        return std::nullopt;
    const auto unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                   [&](const Unit& u) { return u.letter == text.back(); });
    const std::string_view digits = text.substr(0, text.size() - 1);
    if (unit == std::end(kUnits) || digits.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    // "36h" gives 36 * 3600 = 129600. The product is 64-bit, so even 999999 days cannot overflow
    // before the limit is tested; "366d" just passes and "367d" does not.
    const std::optional<int> count = digits.size() <= 6 ? number(digits) : std::nullopt;
    if (!count || *count < 1 || *count * unit->seconds > kLongest)
        return std::nullopt;
    return *count * unit->seconds;
}

// The name is in UTC and drops the seconds: 1700000000 gives "sabora-2023-11-14T2213Z.db", which
// backupTime reads as 1699999980. Two backups within one minute share a name, and the later
// replaces the earlier.
std::string backupName(std::int64_t seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
    gmtime_r(&t, &utc);
    char name[64];
    std::snprintf(name, sizeof name, "sabora-%04d-%02d-%02dT%02d%02dZ.db", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min);
    return name;
}

std::optional<std::int64_t> backupTime(std::string_view name) {
    if (name.size() != kNameLength || !name.starts_with(kPrefix) || !name.ends_with(kSuffix))
        return std::nullopt;
    const std::string_view d = name.substr(kPrefix.size(), 15); // YYYY-MM-DDTHHMM
    if (d[4] != '-' || d[7] != '-' || d[10] != 'T')
        return std::nullopt;
    const auto year = number(d.substr(0, 4)), month = number(d.substr(5, 2)),
               day = number(d.substr(8, 2)), hour = number(d.substr(11, 2)),
               minute = number(d.substr(13, 2));
    if (!year || !month || !day || !hour || !minute)
        return std::nullopt;
    std::tm utc{};
    utc.tm_year = *year - 1900;
    utc.tm_mon = *month - 1;
    utc.tm_mday = *day;
    utc.tm_hour = *hour;
    utc.tm_min = *minute;
    const std::int64_t seconds = timegm(&utc);
    // timegm carries an impossible date (31 February) into the next month: not one of ours.
    if (backupName(seconds) != name)
        return std::nullopt;
    return seconds;
}

std::int64_t nextBackupAt(const std::vector<std::string>& names, std::int64_t now,
                          std::int64_t every, std::optional<std::int64_t> failedAt) {
    std::optional<std::int64_t> newest;
    for (const std::string& name : names)
        if (const auto t = backupTime(name); t && (!newest || *t > *newest))
            newest = t;
    // With a backup named 22:13 and an interval of one hour, the next is due at 23:13. The cap of
    // now + every matters when the newest name lies in the future, as after the clock was set
    // back: the wait is still at most one interval. An overdue time stays in the past, and the
    // wait for it ends at once.
    std::int64_t at = newest ? std::min(*newest + every, now + every) : now;
    // A failed try leaves the newest name as it was, so without this pause the loop would try
    // again at once, over and over.
    if (failedAt)
        at = std::max(at, *failedAt + std::min(every, kBackupRetrySeconds));
    return at;
}

std::vector<std::string> toPrune(const std::vector<std::string>& names, std::size_t keep) {
    std::vector<std::string> backups, leftovers;
    for (const std::string& name : names) {
        if (backupTime(name))
            backups.push_back(name);
        else if (isLeftover(name))
            leftovers.push_back(name);
    }
    // The names sort by time.
    std::sort(backups.begin(), backups.end());
    std::vector<std::string> out;
    // With five backups and keep = 2, the first three go. The size test keeps end() - keep from
    // reaching before begin(); a keep of 0 lists every backup.
    if (backups.size() > keep)
        out.assign(backups.begin(), backups.end() - static_cast<std::ptrdiff_t>(keep));
    std::sort(leftovers.begin(), leftovers.end());
    out.insert(out.end(), leftovers.begin(), leftovers.end());
    return out;
}

bool takeScheduledBackup(const BackupSchedule& schedule, std::int64_t now, std::ostream& log) {
    const fs::path file = schedule.dir / backupName(now);
    try {
        backupSqlite(schedule.store, file.string());
    } catch (const std::exception& e) {
        log << ("sabora-server: the backup " + file.string() + " failed (" + e.what() +
                "); the next try is in " +
                std::to_string(std::min(schedule.every, kBackupRetrySeconds) / 60) + " minutes\n")
            << std::flush;
        return false;
    }
    log << ("sabora-server: backup " + file.string() + " written and checked\n") << std::flush;
    // Reached only after a good copy, so failing backups never cost an old one. By now this run's
    // own .partial file has been renamed, so a leftover found here is from another run. A file
    // that cannot be removed is only logged, and the next good backup tries it again.
    for (const std::string& name : toPrune(namesIn(schedule.dir), schedule.keep)) {
        std::error_code ec;
        fs::remove(schedule.dir / name, ec);
        if (ec)
            log << ("sabora-server: cannot remove the old backup " +
                    (schedule.dir / name).string() + ": " + ec.message() + "\n")
                << std::flush;
    }
    return true;
}

std::int64_t SystemBackupTimer::now() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

bool SystemBackupTimer::waitUntil(std::int64_t t) {
    std::unique_lock lock(m_mutex);
    const std::chrono::system_clock::time_point at{std::chrono::seconds(t)};
    // The predicate's value is true only after stop(), so the result is true when the time came
    // and false when stopped. A stop() made before the call counts too.
    return !m_stopped.wait_until(lock, at, [this] { return m_stopping; });
}

void SystemBackupTimer::stop() {
    {
        // Setting the flag under the lock keeps it from falling between the waiter's test and its
        // sleep, where the notify would be lost.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_stopped.notify_all();
}

// The thread starts during initialization, so the class must declare m_thread after the members
// that run() reads.
ScheduledBackups::ScheduledBackups(BackupSchedule schedule, std::ostream& log,
                                   std::unique_ptr<BackupTimer> timer)
    : m_schedule(std::move(schedule)), m_log(log), m_timer(std::move(timer)),
      m_thread([this] { run(); }) {}

ScheduledBackups::~ScheduledBackups() {
    // Must come before the join, which would otherwise wait for a loop that does not end. A backup
    // under way is finished first.
    m_timer->stop();
    m_thread.join();
}

void ScheduledBackups::run() {
    std::optional<std::int64_t> failedAt;
    for (;;) {
        const std::int64_t at =
            nextBackupAt(namesIn(m_schedule.dir), m_timer->now(), m_schedule.every, failedAt);
        if (!m_timer->waitUntil(at))
            return;
        // Read again after the wait, since an overdue time may lie far back and the file must be
        // named for when it is really taken.
        const std::int64_t now = m_timer->now();
        if (takeScheduledBackup(m_schedule, now, m_log))
            failedAt.reset();
        else
            failedAt = now;
    }
}

} // namespace sabora::server
