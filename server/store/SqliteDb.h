#pragma once
// SQLite store: one file in WAL mode and a connection per worker. SQLite takes one writer at a
// time, so writes queue here and run in groups: one thread runs every waiting write in one
// transaction, each inside its own savepoint, and one commit (one sync) answers them all. One
// thread of its own runs the groups, and another tells their requests that they are done.
#include "server/store/Db.h"
#include "server/store/StoreLock.h"

#include <atomic>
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
    bool takesGroupJobs() const override { return true; }
    void submit(GroupJob job) override;
    void settleJobs() override;
    std::uint64_t commitCount() const override { return m_commits.load(std::memory_order_acquire); }

protected:
    std::unique_ptr<Connection> connect() override;
    void runWrite(const Work& work) override;

private:
    struct Pending {
        explicit Pending(const Work* w) : work(w) {}
        const Work* work; // a worker's write; null for a job
        GroupJob job;
        std::exception_ptr error = nullptr;
        bool done = false;
        std::condition_variable finished;
    };
    // A job's Pending is owned by the queue; a worker's lives on the worker's stack.
    struct Queued {
        Pending* pending;
        std::unique_ptr<Pending> owned;
    };
    void enqueue(Queued item, std::unique_lock<std::mutex>& held);
    void writeGroups();
    void tellGroups();
    void runGroup(std::vector<Queued>& group);
    void runOne(Connection& c, Pending& p);

    std::string m_path;
    StoreLock m_inUse; // shared while this process has the store open; a restore waits for none
    std::mutex m_mutex;
    std::condition_variable m_work;
    std::deque<Queued> m_queue;
    bool m_jobsTaken = false;
    bool m_writerIdle = false;
    bool m_stopping = false;
    std::condition_variable m_toTell;
    std::deque<std::vector<Queued>> m_told; // groups done, their requests still to be told
    bool m_tellerIdle = false;
    bool m_writerGone = false;
    std::atomic<std::uint64_t> m_commits{0};
    std::thread m_teller; // tells each group's requests that they are done
    std::thread m_writer; // runs every group, from the first write on
};

} // namespace sabora::server
