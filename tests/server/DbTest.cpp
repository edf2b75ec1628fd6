// The store layer under concurrent writers: each write commits or fails on its own, even
// when SQLite runs several of them in one transaction.
#include "StoreTest.h"
#include "server/Migrations.h"

#include <map>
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

SABORA_ON_EVERY_STORE(DbTest);

} // namespace
} // namespace sabora::test
