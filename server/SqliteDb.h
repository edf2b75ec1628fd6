#pragma once
// SQLite store: one file in WAL mode and a connection per worker. SQLite takes one writer at a
// time, so writes queue here and run in groups: one thread runs every waiting write in one
// transaction, each inside its own savepoint, and one commit (one sync) answers them all.
#include "server/Db.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>

namespace sabora::server {

class SqliteDb final : public Db {
public:
    SqliteDb(std::string path, std::size_t poolSize);
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    std::unique_ptr<Connection> connect() override;
    void runWrite(const Work& work) override;

private:
    struct Pending {
        const Work* work;
        std::exception_ptr error;
        bool done = false;
    };
    void runGroup(std::vector<Pending*>& group);

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_finished;
    std::deque<Pending*> m_queue;
    bool m_groupRunning = false;
};

} // namespace sabora::server
