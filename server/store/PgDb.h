#pragma once
// PostgreSQL store through libpqxx, for schools that run several server processes on one
// database.
#include "server/store/Db.h"

#include <string>

namespace sabora::server {

class PgDb final : public Db {
public:
    PgDb(std::string url, std::size_t poolSize);
    Dialect dialect() const override { return Dialect::Postgres; }
    std::string_view remoteAddress() const override { return m_url; }

protected:
    std::unique_ptr<Connection> connect() override;

private:
    std::string m_url;
};

} // namespace sabora::server
