#include "server/Server.h"

#include "server/Health.h"
#include "server/LoopFiber.h"
#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/http/Observability.h"
#include "server/http/WebFiles.h"
#include "server/store/PgPipe.h"
#include "server/store/Store.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>

namespace sabora::server {
namespace {

HttpReply text(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

// A loop's own connection to a local store: no lock shared with the other loops to take one.
// The requests of one turn of the loop read in one read transaction, since starting one (the
// shared lock on the log) costs more than a small read itself. A commit of this process ends it
// before the next request, so no request sees less than what was answered before it came; the
// turn's end ends it too, so the log can be checkpointed and other processes' commits are seen.
struct LoopConnection {
    std::unique_ptr<Connection> connection;
    bool reading = false;
    std::uint64_t commitsSeen = 0;

    void endRead() {
        if (!std::exchange(reading, false))
            return;
        try {
            connection->exec("COMMIT");
        } catch (const std::exception& e) {
            // Left open, it would hold this old state for every later read.
            std::cerr << "sabora-server: ending a loop's read: " << e.what() << "\n";
            connection->rollback();
        }
    }
};

// A read on a remote store, run on a stack of its own on the loop: each statement goes out on
// the loop's pipelined connection, and the handler waits for its rows without the loop
// waiting. The reads of many requests are thus in flight at once on one connection.
class PipedRead final : public Connection, public std::enable_shared_from_this<PipedRead> {
public:
    using Serve = std::function<HttpReply(Store&)>;
    PipedRead(Db& db, std::weak_ptr<PgPipe> pipe, Serve serve,
              std::shared_ptr<LoopFiber::Stacks> stacks)
        : m_db(db), m_pipe(std::move(pipe)), m_serve(std::move(serve)),
          m_fiber([this] { run(); }, std::move(stacks)) {}

    // Runs the request as far as it goes without waiting: its reply, when it got that far.
    std::optional<HttpReply> start() {
        if (m_fiber.resume())
            return std::move(m_reply);
        return std::nullopt;
    }
    // Called on the loop with the reply, once the rows it waits for are in.
    void whenDone(std::function<void(HttpReply)> done) { m_done = std::move(done); }

    Rows exec(std::string_view sql, std::span<const Param> params) override {
        std::optional<Rows> rows;
        if (const auto pipe = m_pipe.lock()) {
            pipe->exec(Statement{std::string(sql), {params.begin(), params.end()}},
                       [self = shared_from_this(), &rows](std::optional<Rows> got) {
                           rows = std::move(got);
                           self->step();
                       });
            m_fiber.wait();
        }
        if (rows)
            return std::move(*rows);
        // The pipe failed or is gone: this read runs on a pooled connection instead (a read
        // may run again), which reports the real error if there is one.
        return m_db.read([&](Connection& c) { return c.exec(sql, params); });
    }
    void script(std::string_view) override { refuse(); }
    void begin() override { refuse(); }
    void commit() override { refuse(); }
    void rollback() override {}

private:
    [[noreturn]] static void refuse() {
        throw std::logic_error("a write from an endpoint whose row says it only reads");
    }
    void run() {
        try {
            Store store(m_db, this, Store::Writes::Refused);
            m_reply = m_serve(store);
        } catch (...) {
            m_reply = text(500, "Server error.");
        }
    }
    void step() {
        if (m_fiber.resume() && m_done)
            m_done(std::move(m_reply));
    }

    Db& m_db;
    std::weak_ptr<PgPipe> m_pipe; // the pipe holds this while a read waits: not the other way
    Serve m_serve;
    HttpReply m_reply;
    std::function<void(HttpReply)> m_done;
    LoopFiber m_fiber;
};

} // namespace

// What the server does on one loop: each request goes where its row's lane says, decided
// before the handler runs, and the handler runs once.
//   read:  here, without a hand-off to a worker and back: on SQLite on the loop's own
//          connection (a WAL read waits on no writer); on PostgreSQL, where a read is a round
//          trip to another process, on a stack of its own, its statements sent on the loop's
//          pipelined connection (on a worker with a pooled connection while that is not ready);
//   write: on SQLite checked here, on the loop's connection for checks, then its handler alone
//          in the next write group, on the store's writer thread, the reply sent once the
//          group is committed; on PostgreSQL on a worker, a transaction a write;
//   hash:  on the slow workers, which a burst of logins may hold up without holding up the
//          rest.
class Server::OnLoop final : public LoopHandler {
public:
    OnLoop(Server& server, boost::asio::io_context& loop) : m_server(server), m_loop(loop) {}

    Dispatch dispatch(const HttpRequest& request) override {
        const Endpoint* e = m_server.rowOf(request);
        if (!e)
            return OnWorker{[this, &request] { return m_server.answerOther(request); }};
        switch (e->lane) {
        case Lane::Read:
            if (Connection* own = reading())
                return answer(*e, request, own, Store::Writes::Refused);
            if (PgPipe* pipe = piping())
                return onPipe(*e, request, *pipe);
            return onWorker(*e, request, Store::Writes::Refused, false);
        case Lane::Write:
            if (db().takesGroupJobs())
                return inGroup(*e, request);
            return onWorker(*e, request, Store::Writes::Transactions, false);
        case Lane::Hash:
            return onWorker(*e, request, Store::Writes::Transactions, true);
        }
        return text(500, "Server error.");
    }

private:
    Db& db() { return m_server.m_services.db; }

    HttpReply answer(const Endpoint& e, const HttpRequest& request, Connection* own,
                     Store::Writes writes) {
        Store store(db(), own, writes);
        return m_server.serve(e, request, store);
    }

    Dispatch onWorker(const Endpoint& e, const HttpRequest& request, Store::Writes writes,
                      bool slow) {
        return OnWorker{
            [this, &e, &request, writes] { return answer(e, request, nullptr, writes); }, slow};
    }

    // A write on a store that runs writes in groups goes to the writer, to run inside the next
    // group: its access check first, then its handler, each of its writes in a savepoint; its reply
    // is sent once the group is committed. Its form is read here, off the writer's path (a
    // malformed one is answered here). The check runs on the writer's own connection, whose
    // pages stay cached across its own commits: on a loop's connection every commit empties
    // the cache, and the same check read its pages again for several times the writer's cost.
    // A refusal wrote nothing.
    Dispatch inGroup(const Endpoint& e, const HttpRequest& request) {
        auto prepared = m_server.prepare(e, request);
        if (auto* refused = std::get_if<HttpReply>(&prepared))
            return std::move(*refused);
        return toGroup(request.path, [this, &e, prepared = std::move(std::get<Admitted>(prepared))](
                                         Store& group, bool& queuedPush) {
            // A copy: a group that runs again checks again, from the same form.
            auto admitted = m_server.check(e, Admitted(prepared), group);
            if (auto* refused = std::get_if<HttpReply>(&admitted))
                return std::move(*refused);
            return m_server.answerAdmitted(e, std::move(std::get<Admitted>(admitted)), group,
                                           queuedPush);
        });
    }

    // What the job runs is its own (it may outlast the request's connection); it may run again
    // when the group does. Its reply, and the sender's wake-up for what it queued, wait for the
    // group's commit.
    template <typename Answer> Dispatch toGroup(std::string path, Answer answer) {
        return Later{[this, path = std::move(path),
                      answer = std::move(answer)](std::function<void(HttpReply)> done) mutable {
            struct Outcome {
                HttpReply reply;
                bool queuedPush = false;
            };
            auto outcome = std::make_shared<Outcome>();
            Db::GroupJob job;
            job.run = [this, answer = std::move(answer), outcome](Connection& group) {
                Store store(db(), &group, Store::Writes::Savepoints);
                outcome->queuedPush = false;
                outcome->reply = answer(store, outcome->queuedPush);
                return true;
            };
            // Every write of a handler is a savepoint of its own, and a refusal wrote nothing.
            job.keepsItsWrites = true;
            job.settled = [this, outcome, path, done = std::move(done)](bool committed) {
                if (!committed) {
                    std::cerr << "sabora-server: " << path << ": the write was not committed\n";
                    outcome->reply = text(500, "Server error.");
                } else if (outcome->queuedPush) {
                    m_server.wakePushSender();
                }
                done(std::move(outcome->reply));
            };
            db().submit(std::move(job));
        }};
    }

    Dispatch onPipe(const Endpoint& e, const HttpRequest& request, PgPipe& pipe) {
        auto read = std::make_shared<PipedRead>(
            db(), pipe.weak_from_this(),
            [this, &e, &request](Store& store) { return m_server.serve(e, request, store); },
            m_stacks);
        if (auto reply = read->start())
            return std::move(*reply);
        return Later{
            [read](std::function<void(HttpReply)> done) { read->whenDone(std::move(done)); }};
    }

    // On a remote store, the loop's own pipelined connection when it is ready; one that broke
    // is opened again, at most once a second, while the loop's reads go to workers meanwhile.
    PgPipe* piping() {
        const std::string_view address = db().remoteAddress();
        if (address.empty())
            return nullptr;
        const auto now = std::chrono::steady_clock::now();
        if (!m_pipe || (m_pipe->state() == PgPipe::State::Broken &&
                        now - m_pipeOpened > std::chrono::seconds(1))) {
            m_pipe = PgPipe::open(m_loop, std::string(address));
            m_pipeOpened = now;
        }
        return m_pipe->state() == PgPipe::State::Ready ? m_pipe.get() : nullptr;
    }

    // On a local store, the loop's own connection inside a read transaction no older than the
    // last commit; nullptr on a remote store, or when the connection cannot be had.
    Connection* reading() {
        Connection* own = ownConnection(m_reads);
        if (!own)
            return nullptr;
        LoopConnection& local = *m_reads;
        const std::uint64_t commits = db().commitCount();
        if (local.reading && commits == local.commitsSeen)
            return own;
        local.endRead();
        try {
            own->exec("BEGIN");
        } catch (const std::exception& e) {
            std::cerr << "sabora-server: starting a loop's read: " << e.what() << "\n";
            return own;
        }
        local.reading = true;
        local.commitsSeen = commits;
        // Runs after what the loop has ready now: the end of this turn.
        boost::asio::post(m_loop, [weak = std::weak_ptr<LoopConnection>(m_reads)] {
            if (auto held = weak.lock())
                held->endRead();
        });
        return own;
    }

    // The loop's connection for reads, opened on first use; nullptr on a remote store or when
    // it cannot be had (then the pool's connections serve the loop's reads, on workers).
    Connection* ownConnection(std::shared_ptr<LoopConnection>& slot) {
        if (db().dialect() != Dialect::Sqlite)
            return nullptr;
        if (!slot) {
            slot = std::make_shared<LoopConnection>();
            try {
                slot->connection = db().openConnection();
            } catch (const std::exception& e) {
                slot->connection.reset();
                std::cerr << "sabora-server: a loop's own store connection: " << e.what() << "\n";
            }
        }
        return slot->connection.get();
    }

    Server& m_server;
    boost::asio::io_context& m_loop;
    std::shared_ptr<LoopConnection> m_reads; // SQLite only, opened on the first read
    std::shared_ptr<PgPipe> m_pipe;          // PostgreSQL only, opened on the first read
    std::shared_ptr<LoopFiber::Stacks> m_stacks = std::make_shared<LoopFiber::Stacks>();
    std::chrono::steady_clock::time_point m_pipeOpened;
};

Server::Server(Services services, Listen listen)
    : m_services(std::move(services)), m_endpoints(allEndpoints()) {
    for (const Endpoint& e : m_endpoints)
        m_rows.try_emplace(e.path, &e);
    listen.maxBodyBytes = m_services.settings.maxBodyBytes;
    for (const Endpoint& e : m_endpoints)
        if (e.largeBody)
            listen.largeBodyPaths.push_back(e.path);
    listen.maxLargeBodyBytes = m_services.settings.maxLargeBodyBytes;
    listen.largeBodies = m_services.settings.largeBodies;
    // Only a request that may be signed in is let near a large body.
    listen.mayCarryLargeBody = [](std::string_view cookie) {
        return plausibleSessionToken(sessionTokenFromCookies(cookie));
    };
    m_http = std::make_unique<HttpServer>(std::move(listen), [this](boost::asio::io_context& loop) {
        return std::make_unique<OnLoop>(*this, loop);
    });
}

// The loops stop first; then the jobs they handed to the store finish, while everything they
// may touch is still there; then the loops go.
Server::~Server() {
    m_http->stop();
    m_services.db.settleJobs();
}

void Server::serveGetPrefix(std::string prefix, HttpHandler handler) {
    m_prefixRoutes.emplace_back(std::move(prefix), std::move(handler));
}

const Endpoint* Server::rowOf(const HttpRequest& request) const {
    const auto it = m_rows.find(request.path);
    if (it == m_rows.end() || request.method != (it->second->get ? "GET" : "POST"))
        return nullptr;
    return it->second;
}

// What no row answers: files under a prefix, or no such endpoint.
HttpReply Server::answerOther(const HttpRequest& request) const {
    if (request.method == "GET" && !m_rows.contains(request.path))
        for (const auto& [prefix, handler] : m_prefixRoutes)
            if (request.path.starts_with(prefix))
                return handler(request);
    return text(404, "No such endpoint.");
}

namespace {

// A refusal as its row words it; any other failure is the server's, logged by endpoint alone
// (never with form values).
HttpReply failure(const Endpoint& e, std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const Refusal& r) {
        return text(r.status, e.refusalText ? e.refusalText : r.what());
    } catch (const std::exception& ex) {
        std::cerr << "sabora-server: " << e.path << ": " << ex.what() << "\n";
    } catch (...) {
        std::cerr << "sabora-server: " << e.path << ": an unknown failure\n";
    }
    return text(500, "Server error.");
}

} // namespace

HttpReply Server::serve(const Endpoint& e, const HttpRequest& request, Store& store) {
    auto admitted = admit(e, request, store);
    if (auto* refused = std::get_if<HttpReply>(&admitted))
        return std::move(*refused);
    bool queuedPush = false;
    HttpReply reply = answerAdmitted(e, std::move(std::get<Admitted>(admitted)), store, queuedPush);
    // Each write here was its own transaction, committed before the handler returned.
    if (queuedPush)
        wakePushSender();
    return reply;
}

std::variant<Admitted, HttpReply> Server::admit(const Endpoint& e, const HttpRequest& request,
                                                Store& reads) {
    auto prepared = prepare(e, request);
    if (auto* refused = std::get_if<HttpReply>(&prepared))
        return std::move(*refused);
    return check(e, std::move(std::get<Admitted>(prepared)), reads);
}

std::variant<Admitted, HttpReply> Server::prepare(const Endpoint& e,
                                                  const HttpRequest& request) const {
    try {
        Admitted prepared;
        // A GET's fields are its query, in the form's own encoding.
        prepared.form = Form::parse(e.get ? std::string_view(request.query) : request.body);
        prepared.sessionToken = sessionTokenFromCookies(request.cookie);
        prepared.clientAddress = request.clientAddress;
        prepared.cookies = request.cookie;
        return prepared;
    } catch (...) {
        return failure(e, std::current_exception());
    }
}

std::variant<Admitted, HttpReply> Server::check(const Endpoint& e, Admitted prepared,
                                                Store& reads) {
    try {
        Call call{m_services,
                  reads,
                  std::move(prepared.form),
                  std::move(prepared.sessionToken),
                  {},
                  0,
                  {},
                  std::move(prepared.clientAddress),
                  nullptr,
                  {},
                  {},
                  {},
                  false,
                  {}};
        checkAccess(e.rule, call);
        return Admitted{
            std::move(call.form), std::move(call.sessionToken),  call.account,
            call.teacherId,       std::move(call.clientAddress), std::move(prepared.cookies),
            std::move(call.read)};
    } catch (...) {
        return failure(e, std::current_exception());
    }
}

HttpReply Server::answerAdmitted(const Endpoint& e, Admitted admitted, Store& store,
                                 bool& queuedPush) {
    Call call{m_services,
              store,
              std::move(admitted.form),
              std::move(admitted.sessionToken),
              std::move(admitted.account),
              admitted.teacherId,
              {},
              std::move(admitted.clientAddress),
              e.lane == Lane::Hash ? &m_services.passwords : nullptr,
              std::move(admitted.cookies),
              {},
              {},
              false,
              std::move(admitted.read)};
    HttpReply reply;
    try {
        reply = text(200, e.handler(call));
        reply.setCookie = std::move(call.setCookie);
        if (!call.redirectTo.empty()) {
            reply.status = 302;
            reply.headers.emplace_back("Location", std::move(call.redirectTo));
        }
        reply.sharedBody = std::move(call.sharedReply);
    } catch (...) {
        reply = failure(e, std::current_exception());
    }
    queuedPush = call.queuedPush;
    return reply;
}

void Server::wakePushSender() const {
    if (m_services.pushQueued)
        m_services.pushQueued();
}

void Server::serveWebFiles(std::shared_ptr<const WebFiles> files) {
    // The files first: "/app" alone is the second route's.
    serveGetPrefix(std::string(WebFiles::kPrefix), [files](const HttpRequest& request) {
        auto reply = files->answer(request); // the path as sent: answer decodes it once
        return reply ? std::move(*reply) : text(404, "No such file.");
    });
    serveGetPrefix("/app", [](const HttpRequest& request) {
        if (request.path != "/app")
            return text(404, "No such endpoint.");
        HttpReply moved = text(302, "");
        moved.headers.emplace_back("Location", "/app/");
        return moved;
    });
}

void Server::serveObservability(std::shared_ptr<Observability> watch) {
    for (const auto& [path, row] : m_rows)
        watch->knowPath(path);
    for (const auto& [prefix, handler] : m_prefixRoutes)
        watch->knowPrefix(prefix);
    watch->knowPath("/healthz");
    watch->knowPath("/metrics");
    addServerMetrics(watch->metrics(), m_services, *m_http);
    serveGetPrefix("/healthz", [probe = std::make_shared<StoreProbe>(m_services.db, kHealthWait)](
                                   const HttpRequest& r) { return healthReply(r, *probe); });
    serveGetPrefix("/metrics", [watch](const HttpRequest& r) {
        return r.path == "/metrics" ? watch->metricsReply(r) : text(404, "No such endpoint.");
    });
}

int Server::bind() {
    return m_http->bind();
}

bool Server::run() {
    return m_http->run();
}

void Server::stop() {
    m_http->stop();
}

} // namespace sabora::server
