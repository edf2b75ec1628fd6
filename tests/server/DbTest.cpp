// The store layer under concurrent writers: each write commits or fails on its own, even
// when SQLite runs several of them in one transaction; a request's store refuses the writes of a
// lane that only reads.
#include "StoreTest.h"
#include "server/store/Migrations.h"
#include "server/store/Store.h"

#include <future>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <sstream>
#include <thread>

namespace sabora::test {
namespace {

class DbTest : public EveryStore {};

TEST_P(DbTest, ConcurrentWritesCommitOrFailEachOnItsOwn) {
    TestStore store(GetParam());
    auto db = server::openDb(store.url(), 8);
    server::migrate(*db);
    constexpr int kWriters = 32;
    std::vector<int> failures(kWriters, 0);
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w)
        threads.emplace_back([&, w] {
            for (int n = 0; n < 20; ++n) {
                try {
                    const std::int64_t id = db->write([&](server::Connection& c) {
                        c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', $1, $2)",
                               {std::to_string(w), std::int64_t{n}});
                        if (w % 2 == 1)
                            throw std::runtime_error("refused after writing");
                        return std::int64_t{n};
                    });
                    EXPECT_EQ(id, n);
                } catch (const std::runtime_error&) {
                    ++failures[static_cast<std::size_t>(w)];
                }
            }
        });
    for (auto& t : threads)
        t.join();
    const server::Rows r = db->read([](server::Connection& c) {
        return c.exec("SELECT subject, COUNT(*) FROM attempts GROUP BY subject");
    });
    std::map<std::string, std::int64_t> rows;
    for (std::size_t i = 0; i < r.rows.size(); ++i)
        rows[r.text(i, 0)] = r.integer(i, 1);
    for (int w = 0; w < kWriters; ++w) {
        const std::string key = std::to_string(w);
        EXPECT_EQ(rows.count(key) ? rows[key] : 0, w % 2 == 0 ? 20 : 0) << "writer " << w;
        EXPECT_EQ(failures[static_cast<std::size_t>(w)], w % 2 == 0 ? 0 : 20) << "writer " << w;
    }
}

std::int64_t attempts(server::Db& db) {
    return db.read([](server::Connection& c) { return c.exec("SELECT COUNT(*) FROM attempts"); })
        .integer(0, 0);
}

// A parameter goes where its number says, whatever order the text names them in, however
// often it names one, and a statement run again takes its new values.
TEST_P(DbTest, ParametersGoWhereTheirNumbersSayInAnyOrder) {
    TestStore store(GetParam());
    auto db = server::openDb(store.url(), 1);
    const auto cell = [&](std::string_view sql, std::initializer_list<server::Param> params) {
        return db->read([&](server::Connection& c) { return c.exec(sql, params); }).text(0, 0);
    };
    constexpr std::string_view kBackwards =
        "SELECT CAST($3 AS TEXT) || '-' || $1 || '-' || $3 || $2";
    EXPECT_EQ(cell(kBackwards, {"a", "b", "c"}), "c-a-cb");
    EXPECT_EQ(cell(kBackwards, {"x", "y", "z"}), "z-x-zy");
    EXPECT_EQ(cell("SELECT CAST($2 AS TEXT) || $1", {std::int64_t{7}, "n"}), "n7");
}

TEST_P(DbTest, AReadLanesStoreReadsAndRefusesWrites) {
    TestStore store(GetParam());
    auto db = server::openDb(store.url(), 1);
    server::migrate(*db);
    const auto own = db->openConnection(); // as an event loop keeps one
    for (server::Connection* reads : {static_cast<server::Connection*>(nullptr), own.get()}) {
        server::Store lane(*db, reads, server::Store::Writes::Refused);
        EXPECT_EQ(
            lane.read([](server::Connection& c) { return c.exec("SELECT COUNT(*) FROM attempts"); })
                .integer(0, 0),
            0);
        EXPECT_THROW(lane.write([](server::Connection& c) {
            c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', 'loop', 0)");
        }),
                     std::logic_error);
    }
    // Off the read lane the same write runs as ever; the refused ones left nothing behind.
    EXPECT_EQ(attempts(*db), 0);
    server::Store worker(*db, nullptr, server::Store::Writes::Transactions);
    worker.write([](server::Connection& c) {
        c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', 'loop', 0)");
    });
    EXPECT_EQ(attempts(*db), 1);
}

// No connection maps the SQLite file: under writes, a mapped connection's first read after each
// commit unmaps and maps the whole file again, a TLB shoot-down across every thread.
TEST(SqliteMapTest, NoConnectionMapsTheFile) {
    TestStore store(StoreKind::Sqlite);
    auto db = server::openDb(store.url(), 1);
    server::migrate(*db);
    const auto mapped = [](server::Connection& c) {
        return c.exec("PRAGMA mmap_size").integer(0, 0);
    };
    EXPECT_EQ(mapped(*db->openConnection()), 0);
    EXPECT_EQ(db->read(mapped), 0);
    EXPECT_EQ(db->write(mapped), 0);
}

// A fresh store that runs writes in groups; skipped on one that does not.
class GroupJobTest : public EveryStore {
protected:
    void SetUp() override {
        EveryStore::SetUp();
        if (IsSkipped())
            return;
        m_store.emplace(GetParam());
        m_db = server::openDb(m_store->url(), 4);
        server::migrate(*m_db);
        if (!m_db->takesGroupJobs())
            GTEST_SKIP() << "this store runs no write groups";
    }

    std::optional<TestStore> m_store;
    std::unique_ptr<server::Db> m_db;
};

TEST_P(GroupJobTest, AJobKeepsOrUndoesItsWritesAndSettlesAfterTheCommit) {
    // Each job writes twice through write() and reads its own writes back; a job that moves to
    // a worker (returns false) leaves nothing, and one whose write() throws keeps the others,
    // also when the group wraps the job in no savepoint of its own.
    struct Case {
        std::string subject;
        bool keep;
        bool secondThrows;
        std::int64_t seenInside; // by the job's own read, before the group commits
        std::int64_t stored;
        bool keepsItsWrites = false;
    };
    const std::vector<Case> cases{{"kept", true, false, 2, 2},
                                  {"moved", false, false, 2, 0},
                                  {"half", true, true, 1, 1},
                                  {"own", true, false, 2, 2, true},
                                  {"own half", true, true, 1, 1, true}};
    std::vector<std::promise<std::pair<bool, std::int64_t>>> settled(cases.size());
    std::vector<std::int64_t> seen(cases.size(), -1);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        server::Db::GroupJob job;
        job.keepsItsWrites = c.keepsItsWrites;
        job.run = [&, i](server::Connection& group) {
            server::Store lane(*m_db, &group, server::Store::Writes::Savepoints);
            const auto insert = [&](server::Connection& conn) {
                conn.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', $1, 0)",
                          {c.subject});
            };
            lane.write(insert);
            try {
                lane.write([&](server::Connection& conn) {
                    insert(conn);
                    if (c.secondThrows)
                        throw std::runtime_error("refused");
                });
            } catch (const std::runtime_error&) {
            }
            seen[i] = lane.read([&](server::Connection& conn) {
                              return conn.exec("SELECT COUNT(*) FROM attempts WHERE subject = $1",
                                               {c.subject});
                          })
                          .integer(0, 0);
            return c.keep;
        };
        job.settled = [&, i](bool committed) {
            // Settled only once committed: another connection sees the writes already.
            const std::int64_t n =
                m_db->read([&](server::Connection& conn) {
                        return conn.exec("SELECT COUNT(*) FROM attempts WHERE subject = $1",
                                         {cases[i].subject});
                    })
                    .integer(0, 0);
            settled[i].set_value({committed, n});
        };
        m_db->submit(std::move(job));
    }
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto [committed, stored] = settled[i].get_future().get();
        EXPECT_TRUE(committed) << cases[i].subject;
        EXPECT_EQ(stored, cases[i].stored) << cases[i].subject;
        EXPECT_EQ(seen[i], cases[i].seenInside) << cases[i].subject;
    }
}

TEST_P(GroupJobTest, EveryJobSettlesInOrderEvenWhenTheStoreClosesRightAfter) {
    // Jobs are told they are done on another thread than the one that runs them: none may be
    // lost when the store goes, nor told before one queued ahead of it.
    constexpr int kJobs = 200;
    std::mutex m;
    std::vector<int> order;
    // Jobs still queued run while the store is being destroyed: they reach it by this pointer.
    server::Db* const target = m_db.get();
    for (int i = 0; i < kJobs; ++i) {
        server::Db::GroupJob job;
        job.run = [target, i](server::Connection& group) {
            server::Store lane(*target, &group, server::Store::Writes::Savepoints);
            lane.write([i](server::Connection& c) {
                c.exec("INSERT INTO attempts (kind, subject, at) VALUES ('t', 'order', $1)",
                       {std::int64_t{i}});
            });
            return true;
        };
        job.settled = [&, i](bool committed) {
            EXPECT_TRUE(committed);
            std::lock_guard lock(m);
            order.push_back(i);
        };
        target->submit(std::move(job));
    }
    m_db.reset();
    std::vector<int> expected(kJobs);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(order, expected);
}

TEST_P(DbTest, UserNamesThatNowCompareEqualAreReportedAndKept) {
    TestStore store(GetParam());
    auto db = server::openDb(store.url(), 2);
    server::migrate(*db);
    // A store from before user names were compared case-folded, holding two that now clash.
    db->write([](server::Connection& c) {
        c.script("DROP INDEX accounts_name_key");
        c.script("ALTER TABLE accounts DROP COLUMN username_key");
        c.script("DELETE FROM schema_migrations WHERE version >= 3");
        for (const auto& [id, name] : {std::pair{1, "Mona"}, {2, "mona"}, {3, "omar"}})
            c.exec("INSERT INTO accounts (id, kind, username, password_hash, created_at) "
                   "VALUES ($1, 's', $2, '', 0)",
                   {std::int64_t{id}, std::string(name)});
    });
    std::ostringstream report;
    server::migrate(*db, report);
    EXPECT_EQ(report.str(), "sabora-server: these user names now compare equal; all are kept: "
                            "\"Mona\" (id 1) \"mona\" (id 2)\n");
    const server::Rows r = db->read([](server::Connection& c) {
        return c.exec("SELECT username_key FROM accounts ORDER BY id");
    });
    ASSERT_EQ(r.rows.size(), 3u);
    EXPECT_EQ(r.text(2, 0), "omar");
}

// The step that keeps marks and sessions in their key's order copies every row into the new
// tables, and a store wound back to before it runs it again without losing any.
TEST_P(DbTest, MarksAndSessionsKeepEveryRowWhenTheirTablesAreRebuilt) {
    TestStore store(GetParam());
    auto db = server::openDb(store.url(), 2);
    std::ostringstream report;
    constexpr std::size_t kBeforeRebuild = 7;
    server::migrate(*db, report, kBeforeRebuild);
    db->write([](server::Connection& c) {
        c.exec("INSERT INTO teachers (id, name, subject) VALUES (1, 'Teacher_Alpha', 'Physics')");
        c.exec("INSERT INTO accounts (id, kind, username, created_at) VALUES (1001, 's', "
               "'mona', 0)");
        for (const char* key : {"Quiz1_1", "Quiz1_2", "Monthly_Exam_1"})
            c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) VALUES (1001, "
                   "1, $1, $2)",
                   {std::string(key), std::string("10/") + key});
        c.exec("INSERT INTO sessions (token_hash, account_id, expires_at, reset_account_id, "
               "reset_expires_at) VALUES ('h1', 1001, 50, 1001, 40), ('h2', NULL, 60, NULL, 0)");
    });
    const auto rows = [&] {
        return db->read([](server::Connection& c) {
            std::ostringstream out;
            for (const char* sql :
                 {"SELECT student_id, teacher_id, mark_key, value FROM marks ORDER BY mark_key",
                  "SELECT token_hash, account_id, expires_at, reset_account_id, "
                  "reset_expires_at FROM sessions ORDER BY token_hash"}) {
                const server::Rows r = c.exec(sql);
                for (const auto& row : r.rows) {
                    for (const auto& cell : row)
                        out << (cell ? *cell : "NULL") << ' ';
                    out << '\n';
                }
            }
            return out.str();
        });
    };
    const std::string before = rows();
    server::migrate(*db, report);
    EXPECT_EQ(rows(), before);
    db->write(
        [](server::Connection& c) { c.script("DELETE FROM schema_migrations WHERE version > 7"); });
    server::migrate(*db, report);
    EXPECT_EQ(rows(), before);
    // The keys still hold: a mark is replaced, not added, and a session's hash is one session.
    db->write([](server::Connection& c) {
        c.exec("INSERT INTO marks (student_id, teacher_id, mark_key, value) VALUES (1001, 1, "
               "'Quiz1_1', '9') ON CONFLICT (student_id, teacher_id, mark_key) DO UPDATE SET "
               "value = excluded.value");
    });
    EXPECT_EQ(db->read([](server::Connection& c) {
        return c.exec("SELECT COUNT(*) FROM marks").text(0, 0) + "," +
               c.exec("SELECT value FROM marks WHERE mark_key = 'Quiz1_1'").text(0, 0);
    }),
              "3,9");
    EXPECT_THROW(db->write([](server::Connection& c) {
        c.exec("INSERT INTO sessions (token_hash, expires_at) VALUES ('h1', 1)");
    }),
                 server::ConstraintViolation);
}

SABORA_ON_EVERY_STORE(DbTest);
SABORA_ON_EVERY_STORE(GroupJobTest);

} // namespace
} // namespace sabora::test
