#pragma once
// One event loop's own PostgreSQL connection, for reads: statements are sent as they come,
// without waiting for the ones before (libpq's pipeline mode), and each one's rows are handed
// back on the loop when they arrive. A loop thus keeps many reads in flight on one connection,
// and neither it nor any thread waits for the store. The statements of one turn of the loop
// share a pipeline segment; when one fails, the store skips the rest of that segment, and they
// fail too (their reads then run again on a pooled connection, which reports the real error).
#include "server/store/Db.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct pg_conn;

namespace sabora::server {

// One statement and its parameters, as a read sends them.
struct Statement {
    std::string sql;
    std::vector<Param> params;
};

class PgPipe : public std::enable_shared_from_this<PgPipe> {
public:
    // Rows, or nullopt when the statement failed or the connection did: called on the loop,
    // never from inside exec.
    using Done = std::function<void(std::optional<Rows>)>;

    // What the store lists these connections as.
    static constexpr const char* kApplicationName = "sabora-server loop";

    // Starts connecting at once; statements sent before it is connected fail.
    static std::shared_ptr<PgPipe> open(boost::asio::io_context& loop, const std::string& url);
    ~PgPipe();
    PgPipe(const PgPipe&) = delete;
    PgPipe& operator=(const PgPipe&) = delete;

    enum class State { Connecting, Ready, Broken };
    State state() const { return m_state; }
    void exec(const Statement& statement, Done done);

private:
    // Only open() makes a pipe (it must be owned by a shared_ptr from the start).
    struct Key {};

public:
    PgPipe(Key, boost::asio::io_context& loop);

private:
    struct Expected {
        enum Kind { Prepared, Rows, Sync } kind;
        Done done;
        std::string sql; // of a statement being prepared
        std::optional<server::Rows> rows = {};
        bool failed = false;
    };
    struct Finish {
        void operator()(pg_conn* c) const;
    };

    void connectStep();
    void adoptSocket();
    void waitFor(boost::asio::posix::stream_descriptor::wait_type what, void (PgPipe::*then)());
    void sync();
    void flush();
    void onWritable();
    void onReadable();
    void readResults();
    void finish(Expected& e);
    void breakDown();
    const std::string* statementName(const std::string& sql);

    boost::asio::io_context& m_loop;
    std::unique_ptr<pg_conn, Finish> m_conn;
    boost::asio::posix::stream_descriptor m_socket;
    State m_state = State::Connecting;
    bool m_reading = false;
    bool m_writing = false;
    bool m_syncing = false;
    std::deque<Expected> m_expected;
    std::unordered_map<std::string, std::string> m_names;
    std::size_t m_prepared = 0; // names are never used twice, even after a failed prepare
};

} // namespace sabora::server
