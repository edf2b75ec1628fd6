/*
 * Lends connections up to size_, preferring the idle one returned last and blocking when all are
 * out.
 */
#include "server/ConnectionPool.h"

#include "server/Db.h"

namespace sabora::server {

ConnectionPool::~ConnectionPool() = default;

ConnectionPool::Lease
ConnectionPool::acquire(const std::function<std::unique_ptr<Connection>()>& open) {
    std::unique_lock lock(mutex_);
    available_.wait(lock, [this] { return !idle_.empty() || opened_ < size_; });
    if (!idle_.empty()) {
        auto c = std::move(idle_.back());
        idle_.pop_back();
        return Lease(c.release(), Return{this});
    }
    // The slot is taken before unlocking, so a slow open neither holds up other threads nor lets
    // them exceed size_; a failed open frees it again.
    ++opened_;
    lock.unlock();
    try {
        return Lease(open().release(), Return{this});
    } catch (...) {
        std::lock_guard again(mutex_);
        --opened_;
        available_.notify_one();
        throw;
    }
}

void ConnectionPool::giveBack(Connection* c) {
    std::unique_ptr<Connection> owned(c);
    std::lock_guard lock(mutex_);
    if (owned->broken()) {
        // Dropping a broken connection lets a waiter open a replacement.
        --opened_;
    } else {
        idle_.push_back(std::move(owned));
    }
    available_.notify_one();
}

} // namespace sabora::server
