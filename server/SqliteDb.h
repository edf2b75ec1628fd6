#pragma once
// SQLite store: one file in WAL mode and a connection per worker. SQLite takes one writer at a
// time, so writes queue here and run in groups: one thread runs every waiting write in one
// transaction, each inside its own savepoint, and one commit (one sync) answers them all. One
// thread of its own runs the groups.
#include "server/Db.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sabora::server {

class SqliteDb final : public Db {
public:
    SqliteDb(std::string path, std::size_t poolSize);
    ~SqliteDb() override;
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    std::unique_ptr<Connection> connect() override;
    void runWrite(const Work& work) override;

private:
    struct Pending {
        explicit Pending(const Work* w) : work(w) {}
        const Work* work;
        std::exception_ptr error = nullptr;
        bool done = false;
        std::condition_variable finished;
    };
    void writeGroups();
    void runGroup(std::vector<Pending*>& group);

    std::string m_path;
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<Pending*> m_queue;
    bool m_writerIdle = false;
    bool m_stopping = false;
    std::thread m_writer; // runs every group, from the first write on
};

} // namespace sabora::server
