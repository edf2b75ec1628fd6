#include "server/Server.h"

#include "server/Health.h"
#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/http/Observability.h"
#include "server/http/WebFiles.h"
#include "server/store/PgPipe.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <chrono>
#include <iostream>
#include <utility>

namespace sabora::server {
namespace {

HttpReply text(int status, std::string body) {
    HttpReply r;
    r.status = status;
    r.body = std::move(body);
    return r;
}

} // namespace

Server::Server(Services services, Listen listen) : m_services(std::move(services)) {
    addAccountEndpoints(m_endpoints);
    // Every account endpoint checks or sets a password or a security answer: seconds of
    // queueing for a hashing slot in a burst of logins.
    for (const Endpoint& e : m_endpoints)
        m_slowPaths.emplace(e.path);
    addLinkEndpoints(m_endpoints);
    addMarkEndpoints(m_endpoints);
    addStudentRecordEndpoints(m_endpoints);
    addContentEndpoints(m_endpoints);
    addPublicEndpoints(m_endpoints);
    addSessionEndpoints(m_endpoints);
    for (const Endpoint& e : m_endpoints)
        m_routes.try_emplace(e.path, &e);
    listen.maxBodyBytes = m_services.settings.maxBodyBytes;
    m_http = std::make_unique<HttpServer>(
        std::move(listen), [this](const HttpRequest& request) { return answer(request); },
        [this](const std::string& path) { return m_slowPaths.contains(path); },
        [this](LoopCall& call) { return answerOnLoop(call); });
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

HttpReply Server::answer(const HttpRequest& request) {
    if (auto it = m_routes.find(request.path); it != m_routes.end()) {
        const Endpoint& e = *it->second.endpoint;
        if (request.method == (e.get ? "GET" : "POST"))
            return serve(e, request);
    } else if (request.method == "GET") {
        for (const auto& [prefix, handler] : m_prefixRoutes)
            if (request.path.starts_with(prefix))
                return handler(request);
    }
    return text(404, "No such endpoint.");
}

HttpReply Server::serve(const Endpoint& e, const HttpRequest& request) {
    try {
        // A GET's fields are its query, in the form's own encoding.
        Call call{m_services,
                  Form::parse(e.get ? std::string_view(request.query) : request.body),
                  sessionTokenFromCookies(request.cookie),
                  {},
                  {},
                  request.clientAddress,
                  {},
                  {},
                  request.cookie};
        HttpReply reply = text(200, e.handler(call));
        reply.setCookie = std::move(call.setCookie);
        if (!call.redirectTo.empty()) {
            reply.status = 302;
            reply.headers.emplace_back("Location", std::move(call.redirectTo));
        }
        reply.sharedBody = std::move(call.sharedReply);
        return reply;
    } catch (const Refusal& r) {
        return text(r.status, e.refusalText ? e.refusalText : r.what());
    } catch (const std::exception& ex) {
        // Only the endpoint and the failure are logged, never form values.
        std::cerr << "sabora-server: " << e.path << ": " << ex.what() << "\n";
        return text(500, "Server error.");
    }
}

// A SQLite read in WAL mode on a connection of its own waits on no writer, and costs less than
// handing it to a worker and back. So an endpoint is first tried on the loop; the first time it
// writes it moves, whole and from the start, to the store's writer (or to a worker, on a store
// without write groups, or when it meets a lock), which is sound because nothing it did before
// that point is kept.
// PostgreSQL reads are round trips to another process: the loop sends them on a connection of
// its own without waiting, and tries the request again once the rows are in.
LoopTry Server::answerOnLoop(LoopCall& call) {
    auto it = m_routes.find(call.request.path);
    if (it == m_routes.end())
        return {};
    if (it->second.writes.load(std::memory_order_relaxed))
        return answerInGroup(call);
    if (m_services.db.dialect() == Dialect::Sqlite)
        return answerOnLoopFromLocalStore(it->second, call);
    return answerOnLoopFromRemoteStore(it->second, call);
}

namespace {

// The loop's own connection to a local store: no lock shared with the other loops to take one.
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

LoopConnection& loopConnectionOf(LoopCall& call, Db& db) {
    if (!call.loopLocal) {
        auto local = std::make_shared<LoopConnection>();
        try {
            local->connection = db.openConnection();
        } catch (const std::exception& e) {
            // The pool's connections serve the loop instead.
            std::cerr << "sabora-server: a loop's own store connection: " << e.what() << "\n";
        }
        call.loopLocal = std::move(local);
    }
    return *static_cast<LoopConnection*>(call.loopLocal.get());
}

// The loop's own connection, inside a read transaction no older than the last commit.
Connection* readingConnection(LoopCall& call, Db& db) {
    LoopConnection& local = loopConnectionOf(call, db);
    if (!local.connection)
        return nullptr;
    const std::uint64_t commits = db.commitCount();
    if (local.reading && commits == local.commitsSeen)
        return local.connection.get();
    local.endRead();
    try {
        local.connection->exec("BEGIN");
    } catch (const std::exception& e) {
        std::cerr << "sabora-server: starting a loop's read: " << e.what() << "\n";
        return local.connection.get();
    }
    local.reading = true;
    local.commitsSeen = commits;
    // Runs after what the loop has ready now: the end of this turn.
    boost::asio::post(call.loop, [weak = std::weak_ptr<void>(call.loopLocal)] {
        if (auto held = weak.lock())
            static_cast<LoopConnection*>(held.get())->endRead();
    });
    return local.connection.get();
}

} // namespace

LoopTry Server::answerOnLoopFromLocalStore(Route& route, LoopCall& call) {
    try {
        Db::LoopScope loop(nullptr, readingConnection(call, m_services.db));
        return {answer(call.request), {}};
    } catch (const MovesToWorker& moves) {
        if (!moves.always)
            return {};
        route.writes.store(true, std::memory_order_relaxed);
        return answerInGroup(call);
    }
}

namespace {

// What a request handed to the store's writer came to, shared with the job: the job may
// outlast the request's connection.
struct GroupOutcome {
    std::optional<HttpReply> reply;
    bool toWorker = false;
};

struct GroupedRequest final : LoopMemo {
    std::shared_ptr<GroupOutcome> outcome;
};

} // namespace

// A request that writes, on a store that runs writes in groups, goes whole to the writer: it is
// answered there inside the next group, without a worker woken for it or waiting, and its
// reply is sent once the group is committed. A password check moves it to a worker.
LoopTry Server::answerInGroup(LoopCall& call) {
    if (!m_services.db.takesGroupJobs())
        return {};
    if (call.memo) {
        GroupOutcome& done = *static_cast<GroupedRequest&>(*call.memo).outcome;
        if (done.toWorker || !done.reply)
            return {};
        return {std::move(done.reply), {}};
    }
    auto memo = std::make_unique<GroupedRequest>();
    auto outcome = memo->outcome = std::make_shared<GroupOutcome>();
    call.memo = std::move(memo);
    return {std::nullopt, [this, outcome, request = call.request](std::function<void()> resume) {
                Db::GroupJob job;
                job.run = [this, outcome, request] {
                    *outcome = {};
                    try {
                        Db::LoopScope noWaiting;
                        outcome->reply = answer(request);
                        return true;
                    } catch (const MovesToWorker&) {
                        outcome->toWorker = true;
                        return false;
                    }
                };
                job.settled = [outcome, path = request.path,
                               resume = std::move(resume)](bool committed) {
                    if (!committed && !outcome->toWorker) {
                        std::cerr << "sabora-server: " << path << ": the write was not committed\n";
                        outcome->reply = text(500, "Server error.");
                    }
                    resume();
                };
                m_services.db.submit(std::move(job));
            }};
}

namespace {

// The reads one request has fetched so far, and whether one of them failed.
struct FetchedReads final : LoopMemo {
    Db::Reads reads;
    bool failed = false;
};

// The loop's own connection to the store; one that broke is opened again, at most once a
// second, while the loop's requests go to workers meanwhile.
struct LoopPipe {
    std::shared_ptr<PgPipe> pipe;
    std::chrono::steady_clock::time_point opened;
};

PgPipe* pipeOf(LoopCall& call, std::string_view address) {
    if (!call.loopLocal)
        call.loopLocal = std::make_shared<LoopPipe>();
    auto& local = *static_cast<LoopPipe*>(call.loopLocal.get());
    const auto now = std::chrono::steady_clock::now();
    if (!local.pipe || (local.pipe->state() == PgPipe::State::Broken &&
                        now - local.opened > std::chrono::seconds(1))) {
        local.pipe = PgPipe::open(call.loop, std::string(address));
        local.opened = now;
    }
    return local.pipe->state() == PgPipe::State::Ready ? local.pipe.get() : nullptr;
}

} // namespace

LoopTry Server::answerOnLoopFromRemoteStore(Route& route, LoopCall& call) {
    PgPipe* pipe = pipeOf(call, m_services.db.remoteAddress());
    if (!pipe)
        return {};
    if (!call.memo)
        call.memo = std::make_unique<FetchedReads>();
    auto& fetched = static_cast<FetchedReads&>(*call.memo);
    if (fetched.failed)
        return {};
    fetched.reads.restart();
    try {
        Db::LoopScope loop(&fetched.reads);
        return {answer(call.request), {}};
    } catch (const WantsRead&) {
        // Weak: the pipe holds the waiting request, which must not hold the pipe in turn, or
        // neither would ever go.
        std::weak_ptr<PgPipe> weak = pipe->weak_from_this();
        return {std::nullopt, [weak, &fetched](std::function<void()> resume) {
                    const auto held = weak.lock();
                    if (!held) {
                        fetched.failed = true;
                        resume();
                        return;
                    }
                    held->exec(fetched.reads.wanted(),
                               [&fetched, resume = std::move(resume)](std::optional<Rows> rows) {
                                   if (rows)
                                       fetched.reads.fetched(std::move(*rows));
                                   else
                                       fetched.failed = true;
                                   resume();
                               });
                }};
    } catch (const MovesToWorker& moves) {
        if (moves.always)
            route.writes.store(true, std::memory_order_relaxed);
        return {};
    }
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
    for (const auto& [path, route] : m_routes)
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
