#pragma once
// Backups on a schedule (serve --backup-dir DIR --backup-every 6h --keep 28), in a thread of
// their own. Each is named by the minute it was taken, in UTC, so that names sort by time
// (sabora-2026-12-25T0600Z.db); the next is due an interval after the newest in the folder, so
// the schedule outlives a restart; once one is written and checked, the oldest beyond the
// number kept are removed. A failure is logged and tried again later; it never ends the server.
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace sabora::server {

// "30m", "6h", "1d": a whole number of minutes, hours or days, at least a minute and at most
// 366 days; nullopt for anything else. In seconds.
std::optional<std::int64_t> parseDuration(std::string_view text);

std::string backupName(std::int64_t seconds);
// The minute a scheduled backup's name gives; nullopt for any other name.
std::optional<std::int64_t> backupTime(std::string_view name);

// After a failed backup the next try waits this long (or the interval, if shorter).
inline constexpr std::int64_t kBackupRetrySeconds = 10 * 60;

// When the next backup is due, given the names in the folder: an interval after the newest
// scheduled backup (never more than an interval from now, should the clock have gone back),
// now when there is none, and no sooner than the retry wait after a failure.
std::int64_t nextBackupAt(const std::vector<std::string>& names, std::int64_t now,
                          std::int64_t every, std::optional<std::int64_t> failedAt);

// The names to remove once a backup is written: the scheduled backups beyond the newest keep,
// and what an interrupted backup left (NAME.partial and its side files). Other files stay.
std::vector<std::string> toPrune(const std::vector<std::string>& names, std::size_t keep);

struct BackupSchedule {
    std::string store; // the SQLite file
    std::filesystem::path dir;
    std::int64_t every = 24 * 3600;
    std::size_t keep = 14;
};

// One backup at now, checked, then the folder pruned; each outcome a line in log. False when
// the backup failed.
bool takeScheduledBackup(const BackupSchedule& schedule, std::int64_t now, std::ostream& log);

// Time and waiting for the backup thread; the tests script it.
class BackupTimer {
public:
    virtual ~BackupTimer() = default;
    virtual std::int64_t now() = 0;
    // Returns true at time t, false as soon as stop() is called.
    virtual bool waitUntil(std::int64_t t) = 0;
    virtual void stop() = 0;
};

// The wall clock, in seconds since the epoch.
class SystemBackupTimer final : public BackupTimer {
public:
    std::int64_t now() override;
    bool waitUntil(std::int64_t t) override;
    void stop() override;

private:
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

// The thread that takes the backups; stopped and joined when it goes.
class ScheduledBackups {
public:
    ScheduledBackups(BackupSchedule schedule, std::ostream& log,
                     std::unique_ptr<BackupTimer> timer = std::make_unique<SystemBackupTimer>());
    ~ScheduledBackups();
    ScheduledBackups(const ScheduledBackups&) = delete;
    ScheduledBackups& operator=(const ScheduledBackups&) = delete;

private:
    void run();

    BackupSchedule m_schedule;
    std::ostream& m_log;
    std::unique_ptr<BackupTimer> m_timer;
    std::thread m_thread;
};

} // namespace sabora::server
