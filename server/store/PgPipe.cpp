#include "server/store/PgPipe.h"

#include <boost/asio/post.hpp>

#include <libpq-fe.h>

#include <charconv>
#include <cstring>

namespace sabora::server {
namespace {

namespace asio = boost::asio;
using Wait = asio::posix::stream_descriptor::wait_type;

struct ClearResult {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ClearResult>;

Rows rowsOf(const PGresult* r) {
    Rows out;
    const int n = PQntuples(r);
    const int columns = PQnfields(r);
    out.rows.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        auto& row = out.rows.emplace_back();
        row.reserve(static_cast<std::size_t>(columns));
        for (int c = 0; c < columns; ++c)
            row.emplace_back(
                PQgetisnull(r, i, c)
                    ? Cell()
                    : Cell(std::string(PQgetvalue(r, i, c),
                                       static_cast<std::size_t>(PQgetlength(r, i, c)))));
    }
    const char* affected = PQcmdTuples(const_cast<PGresult*>(r));
    std::from_chars(affected, affected + std::strlen(affected), out.affected);
    return out;
}

} // namespace

void PgPipe::Finish::operator()(pg_conn* c) const {
    PQfinish(c);
}

PgPipe::PgPipe(Key, asio::io_context& loop) : m_loop(loop), m_socket(loop) {}

PgPipe::~PgPipe() {
    // The descriptor is libpq's: it closes it itself.
    if (m_socket.is_open())
        m_socket.release();
}

std::shared_ptr<PgPipe> PgPipe::open(asio::io_context& loop, const std::string& url) {
    auto pipe = std::make_shared<PgPipe>(Key{}, loop);
    // Named, so that the store's own views tell the loops' connections from the workers'.
    const char* const keys[] = {"dbname", "application_name", nullptr};
    const char* const values[] = {url.c_str(), kApplicationName, nullptr};
    pipe->m_conn.reset(PQconnectStartParams(keys, values, 1));
    if (!pipe->m_conn || PQstatus(pipe->m_conn.get()) == CONNECTION_BAD) {
        pipe->m_state = State::Broken;
        return pipe;
    }
    // Until the first poll, libpq waits to write.
    pipe->adoptSocket();
    pipe->waitFor(Wait::wait_write, &PgPipe::connectStep);
    return pipe;
}

// libpq may open another socket while it connects (trying the next address): the loop waits on
// whichever is current.
void PgPipe::adoptSocket() {
    boost::system::error_code ec;
    if (m_socket.is_open())
        m_socket.release();
    const int fd = PQsocket(m_conn.get());
    if (fd >= 0)
        m_socket.assign(fd, ec);
    if (fd < 0 || ec)
        m_state = State::Broken;
}

void PgPipe::connectStep() {
    const PostgresPollingStatusType polled = PQconnectPoll(m_conn.get());
    if (polled == PGRES_POLLING_FAILED) {
        breakDown();
        return;
    }
    adoptSocket();
    if (m_state == State::Broken)
        return;
    if (polled == PGRES_POLLING_READING) {
        waitFor(Wait::wait_read, &PgPipe::connectStep);
    } else if (polled == PGRES_POLLING_WRITING) {
        waitFor(Wait::wait_write, &PgPipe::connectStep);
    } else if (PQsetnonblocking(m_conn.get(), 1) != 0 || PQenterPipelineMode(m_conn.get()) != 1) {
        breakDown();
    } else {
        m_state = State::Ready;
    }
}

void PgPipe::waitFor(Wait what, void (PgPipe::*then)()) {
    m_socket.async_wait(what, [weak = weak_from_this(), then](boost::system::error_code ec) {
        const auto self = weak.lock();
        if (self && ec != asio::error::operation_aborted && self->m_state != State::Broken)
            ((*self).*then)();
    });
}

const std::string* PgPipe::statementName(const std::string& sql) {
    if (auto it = m_names.find(sql); it != m_names.end())
        return &it->second;
    std::string name = "pipe" + std::to_string(m_prepared++);
    if (PQsendPrepare(m_conn.get(), name.c_str(), sql.c_str(), 0, nullptr) != 1)
        return nullptr;
    m_expected.push_back(Expected{Expected::Prepared, {}, sql});
    return &m_names.emplace(sql, std::move(name)).first->second;
}

void PgPipe::exec(const Statement& statement, Done done) {
    if (m_state != State::Ready) {
        asio::post(m_loop, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    std::vector<std::string> texts;
    std::vector<const char*> values;
    texts.reserve(statement.params.size());
    for (const Param& p : statement.params)
        texts.push_back(std::holds_alternative<std::int64_t>(p)
                            ? std::to_string(std::get<std::int64_t>(p))
                            : std::get<std::string>(p));
    for (const std::string& t : texts)
        values.push_back(t.c_str());
    const std::string* name = statementName(statement.sql);
    if (!name || PQsendQueryPrepared(m_conn.get(), name->c_str(), static_cast<int>(values.size()),
                                     values.data(), nullptr, nullptr, 0) != 1) {
        m_expected.push_back(Expected{Expected::Rows, std::move(done), {}});
        breakDown();
        return;
    }
    m_expected.push_back(Expected{Expected::Rows, std::move(done), {}});
    // The statements sent in one turn of the loop share a segment: one sync and one write for
    // them all, once the turn's requests have been read.
    if (!m_syncing) {
        m_syncing = true;
        asio::post(m_loop, [weak = weak_from_this()] {
            if (const auto self = weak.lock())
                self->sync();
        });
    }
}

void PgPipe::sync() {
    m_syncing = false;
    if (m_state != State::Ready)
        return;
    if (PQpipelineSync(m_conn.get()) != 1) {
        breakDown();
        return;
    }
    m_expected.push_back(Expected{Expected::Sync, {}, {}});
    flush();
    if (m_state == State::Ready && !m_reading) {
        m_reading = true;
        waitFor(Wait::wait_read, &PgPipe::onReadable);
    }
}

void PgPipe::flush() {
    const int left = PQflush(m_conn.get());
    if (left < 0) {
        breakDown();
    } else if (left > 0 && !m_writing) {
        m_writing = true;
        waitFor(Wait::wait_write, &PgPipe::onWritable);
    }
}

void PgPipe::onWritable() {
    m_writing = false;
    flush();
}

void PgPipe::onReadable() {
    m_reading = false;
    if (PQconsumeInput(m_conn.get()) != 1) {
        breakDown();
        return;
    }
    readResults();
    if (m_state != State::Ready)
        return;
    // What could not be sent waits for the store to read: it may have room now.
    if (m_writing)
        flush();
    if (!m_expected.empty() && !m_reading) {
        m_reading = true;
        waitFor(Wait::wait_read, &PgPipe::onReadable);
    }
}

// Each statement yields its result and then a null one; each segment ends in a sync result.
// After a statement fails, the store skips the rest of its segment: each of those yields
// PGRES_PIPELINE_ABORTED and fails with it.
void PgPipe::readResults() {
    while (m_state == State::Ready && !m_expected.empty() && PQisBusy(m_conn.get()) == 0) {
        Result r(PQgetResult(m_conn.get()));
        Expected& front = m_expected.front();
        if (!r) {
            if (front.kind == Expected::Sync)
                return;
            finish(front);
            continue;
        }
        const ExecStatusType status = PQresultStatus(r.get());
        if (status == PGRES_PIPELINE_SYNC) {
            if (front.kind != Expected::Sync) {
                breakDown();
                return;
            }
            m_expected.pop_front();
        } else if (front.kind == Expected::Sync) {
            breakDown();
            return;
        } else if (front.kind == Expected::Rows &&
                   (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK)) {
            front.rows = rowsOf(r.get());
        } else if (front.kind != Expected::Prepared || status != PGRES_COMMAND_OK) {
            front.failed = true;
        }
    }
}

void PgPipe::finish(Expected& e) {
    Expected done = std::move(e);
    m_expected.pop_front();
    if (done.kind == Expected::Prepared) {
        // A statement the store would not prepare is prepared again when next sent.
        if (done.failed)
            m_names.erase(done.sql);
        return;
    }
    if (done.done)
        done.done(done.failed || !done.rows ? std::nullopt : std::move(done.rows));
}

// Every read still in flight fails (their requests go to a worker); the pipe takes no more.
void PgPipe::breakDown() {
    m_state = State::Broken;
    boost::system::error_code ec;
    if (m_socket.is_open())
        m_socket.cancel(ec);
    for (Expected& e : m_expected)
        if (e.done)
            asio::post(m_loop, [done = std::move(e.done)] { done(std::nullopt); });
    m_expected.clear();
}

} // namespace sabora::server
