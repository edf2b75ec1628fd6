#pragma once
// SQLite store: one file in WAL mode, a connection per worker, and one writer at a time
// inside this process (SQLite allows one anyway; waiting on a mutex is cheaper than its busy
// loop).
#include "server/Db.h"

#include <mutex>
#include <string>

namespace sabora::server {

class SqliteDb final : public Db {
public:
    SqliteDb(std::string path, std::size_t poolSize);
    Dialect dialect() const override { return Dialect::Sqlite; }

protected:
    std::unique_ptr<Connection> connect() override;
    std::unique_lock<std::mutex> writeGuard() override { return std::unique_lock(writer_); }

private:
    std::string path_;
    std::mutex writer_;
};

} // namespace sabora::server
