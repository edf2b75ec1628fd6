#pragma once
// Connections are expensive to open and not safe to share between threads: each unit of work
// leases one and gives it back, and the pool never holds more than its size.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace sabora::server {

class Connection;

class ConnectionPool {
public:
    explicit ConnectionPool(std::size_t size) : m_size(size == 0 ? 1 : size) {}
    ~ConnectionPool();
    ConnectionPool(const ConnectionPool&) = delete;
    ConnectionPool& operator=(const ConnectionPool&) = delete;

    struct Return {
        ConnectionPool* pool;
        void operator()(Connection* c) const { pool->giveBack(c); }
    };
    using Lease = std::unique_ptr<Connection, Return>;

    Lease acquire(const std::function<std::unique_ptr<Connection>()>& open);
    std::size_t size() const { return m_size; }

private:
    void giveBack(Connection* c);

    std::size_t m_size;
    std::size_t m_opened = 0;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::mutex m_mutex;
    std::condition_variable m_available;
};

} // namespace sabora::server
