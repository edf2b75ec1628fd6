/*
 * Lends out at most m_size connections: an idle one is reused, else a new one is opened, else the
 * caller waits until giveBack, run by the lease's deleter, signals.
 */
#include "server/store/ConnectionPool.h"

#include "server/store/Db.h"

namespace sabora::server {

ConnectionPool::~ConnectionPool() = default;

ConnectionPool::Lease
ConnectionPool::acquire(const std::function<std::unique_ptr<Connection>()>& open) {
    std::unique_lock lock(m_mutex);
    m_available.wait(lock, [this] { return !m_idle.empty() || m_opened < m_size; });
    if (!m_idle.empty()) {
        auto c = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(c.release(), Return{this});
    }
    // The slot is claimed under the lock but opened outside it, so a slow open holds up nobody; a
    // failed open returns the slot.
    ++m_opened;
    lock.unlock();
    try {
        return Lease(open().release(), Return{this});
    } catch (...) {
        std::lock_guard again(m_mutex);
        --m_opened;
        m_available.notify_one();
        throw;
    }
}

void ConnectionPool::giveBack(Connection* c) {
    // Declared before the lock, so a broken connection is closed only after the mutex is released.
    std::unique_ptr<Connection> owned(c);
    std::lock_guard lock(m_mutex);
    if (owned->broken()) {
        --m_opened;
    } else {
        m_idle.push_back(std::move(owned));
    }
    m_available.notify_one();
}

} // namespace sabora::server
