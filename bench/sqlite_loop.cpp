// The stores' own limits beside the server's rows, for scripts/bench.sh:
//   sqlite_loop read DB_FILE SQL_FILE TOKEN_FILE THREADS SECONDS
//     runs the statement of SQL_FILE (the server's read of "Student_Mode.php" on SQLite, $1 to $8)
//     over sqlite3 on the store's file from THREADS threads, each on a connection of its own set up
//     as the server's read connections are, for a random student of TOKEN_FILE ("ID TOKEN"
//     lines) each time; prints how many it ran a second.
//   sqlite_loop sync DIR SECONDS
//     appends 4 KiB to a file in DIR and syncs it (fdatasync), over and over; prints the syncs a
//     second and their median and 99th-percentile times.
//   sqlite_loop write DIR GROUP SECONDS
//     the store's own pace of durable writes, from one thread as the server's writer: a fresh
//     store in DIR with a marks table of the server's shape, then transactions of GROUP updates
//     of a mark to a value it did not have, each committed with the server's settings (WAL,
//     synchronous=FULL); prints the writes and the commits a second.
#include "server/common/Digest.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The month the bench's requests ask for, in the form's order, and the demo teacher.
constexpr const char* kKeys[] = {"Quiz3_1", "Quiz3_2", "Quiz3_3", "Quiz3_4", "Monthly_Exam_3"};
constexpr const char* kKeyParams[] = {"$4", "$5", "$6", "$7", "$8"};
constexpr const char* kTeacher = "Teacher_Alpha";
// The server's read transactions span a turn of its event loop; these span as many reads.
constexpr int kReadsPerTransaction = 16;

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); }
};

struct Shared {
    std::string path;
    std::string sql;
    std::vector<std::string> hashes; // the stored form of each student's token
    Clock::time_point until;
    std::atomic<long> reads{0};
    std::atomic<long> failures{0};
};

bool run(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

void reader(Shared& s, unsigned seed) {
    sqlite3* raw = nullptr;
    sqlite3_open_v2(s.path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    sqlite3_busy_timeout(raw, 10000);
    // As the server's connections: WAL, reads through SQLite's own cache.
    if (!run(raw, "PRAGMA journal_mode=WAL")) {
        ++s.failures;
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(raw, s.sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) !=
        SQLITE_OK) {
        std::fprintf(stderr, "sqlite_loop: %s\n", sqlite3_errmsg(raw));
        ++s.failures;
        return;
    }
    std::unique_ptr<sqlite3_stmt, Finalize> owned(stmt);
    // "$N" is a name to SQLite, numbered by first use, as the server binds it.
    auto at = [stmt](const char* name) { return sqlite3_bind_parameter_index(stmt, name); };
    std::mt19937 random(seed);
    std::uniform_int_distribution<std::size_t> pick(0, s.hashes.size() - 1);
    long reads = 0, failures = 0;
    while (Clock::now() < s.until) {
        run(raw, "BEGIN");
        for (int i = 0; i < kReadsPerTransaction; ++i) {
            const std::string& hash = s.hashes[pick(random)];
            sqlite3_bind_text(stmt, at("$1"), hash.data(), static_cast<int>(hash.size()),
                              SQLITE_STATIC);
            sqlite3_bind_int64(stmt, at("$2"), static_cast<sqlite3_int64>(std::time(nullptr)));
            for (int k = 0; k < 5; ++k)
                sqlite3_bind_text(stmt, at(kKeyParams[k]), kKeys[k], -1, SQLITE_STATIC);
            sqlite3_bind_text(stmt, at("$3"), kTeacher, -1, SQLITE_STATIC);
            // One row, of a linked student: the server's reply would be the marks.
            const bool linked =
                sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_int(stmt, 4) == 1;
            while (sqlite3_step(stmt) == SQLITE_ROW) {
            }
            sqlite3_reset(stmt);
            linked ? ++reads : ++failures;
        }
        run(raw, "COMMIT");
    }
    s.reads += reads;
    s.failures += failures;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int reads(const std::string& dbPath, const std::string& sqlPath, const std::string& tokenPath,
          int threads, int seconds) {
    Shared s;
    s.path = dbPath;
    s.sql = fileText(sqlPath);
    std::istringstream tokens(fileText(tokenPath));
    std::string id, token;
    while (tokens >> id >> token)
        s.hashes.push_back(sabora::server::hexDigest(token));
    if (s.sql.empty() || s.hashes.empty()) {
        std::fprintf(stderr, "sqlite_loop: no statement in %s or no tokens in %s\n",
                     sqlPath.c_str(), tokenPath.c_str());
        return 1;
    }
    s.until = Clock::now() + std::chrono::seconds(seconds);
    std::vector<std::thread> running;
    for (int t = 0; t < threads; ++t)
        running.emplace_back(reader, std::ref(s), 12345u + static_cast<unsigned>(t));
    for (auto& t : running)
        t.join();
    std::printf("students %zu threads %d reads %ld failed %ld reads/s %ld\n", s.hashes.size(),
                threads, s.reads.load(), s.failures.load(), s.reads.load() / seconds);
    return s.failures == 0 ? 0 : 1;
}

int syncs(const std::string& dir, int seconds) {
    const std::string path = dir + "/sqlite_loop.sync";
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) {
        std::perror("sqlite_loop: open");
        return 1;
    }
    const std::string page(4096, 'x');
    std::vector<double> times;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    off_t at = 0;
    while (Clock::now() < until) {
        const auto start = Clock::now();
        // A log that is reused once checkpointed: the first 4 MiB, written over and over.
        if (pwrite(fd, page.data(), page.size(), at) != static_cast<ssize_t>(page.size()) ||
            fdatasync(fd) != 0) {
            std::perror("sqlite_loop: write");
            close(fd);
            return 1;
        }
        at = (at + 4096) % (4 << 20);
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(fd);
    unlink(path.c_str());
    std::sort(times.begin(), times.end());
    std::printf("syncs %zu syncs/s %ld median-us %.0f p99-us %.0f\n", times.size(),
                static_cast<long>(times.size()) / seconds, times[times.size() / 2],
                times[times.size() * 99 / 100]);
    return 0;
}

int writes(const std::string& dir, int group, int seconds) {
    const std::string path = dir + "/sqlite_loop-write.db";
    for (const char* suffix : {"", "-wal", "-shm"})
        unlink((path + suffix).c_str());
    sqlite3* raw = nullptr;
    sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    std::unique_ptr<sqlite3, CloseDb> db(raw);
    const bool ready =
        run(raw, "PRAGMA journal_mode=WAL") && run(raw, "PRAGMA synchronous=FULL") &&
        run(raw, "CREATE TABLE marks (student_id BIGINT NOT NULL, teacher_id BIGINT NOT NULL, "
                 "mark_key TEXT NOT NULL, value TEXT NOT NULL, "
                 "PRIMARY KEY (student_id, teacher_id, mark_key)) WITHOUT ROWID") &&
        run(raw, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39) "
                 "INSERT INTO marks SELECT 1001, 1, 'Quiz' || (i / 4 + 1) || '_' || (i % 4 + 1), "
                 "'0' FROM n");
    sqlite3_stmt* stmt = nullptr;
    if (!ready || sqlite3_prepare_v3(raw,
                                     "UPDATE marks SET value = $1 WHERE student_id = 1001 AND "
                                     "teacher_id = 1 AND mark_key = $2",
                                     -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite_loop: %s\n", sqlite3_errmsg(raw));
        return 1;
    }
    std::unique_ptr<sqlite3_stmt, Finalize> owned(stmt);
    long written = 0, commits = 0;
    const auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        run(raw, "BEGIN IMMEDIATE");
        for (int i = 0; i < group; ++i, ++written) {
            const std::string value = std::to_string(written % 1000) + ".5";
            const std::string key = "Quiz" + std::to_string(written % 10 + 1) + "_" +
                                    std::to_string(written / 10 % 4 + 1);
            sqlite3_bind_text(stmt, 1, value.data(), static_cast<int>(value.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt, 2, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
            if (sqlite3_step(stmt) != SQLITE_DONE || sqlite3_changes(raw) != 1) {
                std::fprintf(stderr, "sqlite_loop: %s\n", sqlite3_errmsg(raw));
                return 1;
            }
            sqlite3_reset(stmt);
        }
        if (!run(raw, "COMMIT")) {
            std::fprintf(stderr, "sqlite_loop: %s\n", sqlite3_errmsg(raw));
            return 1;
        }
        ++commits;
    }
    owned.reset();
    db.reset();
    for (const char* suffix : {"", "-wal", "-shm"})
        unlink((path + suffix).c_str());
    std::printf("group %d writes %ld writes/s %ld commits/s %ld\n", group, written,
                written / seconds, commits / seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> a(argv + 1, argv + argc);
    // As the server: no process-wide count of SQLite's allocations under one mutex.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    if (a.size() == 6 && a[0] == "read")
        return reads(a[1], a[2], a[3], std::stoi(a[4]), std::stoi(a[5]));
    if (a.size() == 3 && a[0] == "sync")
        return syncs(a[1], std::stoi(a[2]));
    if (a.size() == 4 && a[0] == "write")
        return writes(a[1], std::stoi(a[2]), std::stoi(a[3]));
    std::fprintf(stderr, "usage: sqlite_loop read DB_FILE SQL_FILE TOKEN_FILE THREADS SECONDS\n"
                         "       sqlite_loop sync DIR SECONDS\n"
                         "       sqlite_loop write DIR GROUP SECONDS\n");
    return 2;
}
