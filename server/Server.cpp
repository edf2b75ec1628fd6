#include "server/Server.h"

#include "server/accounts/Sessions.h"
#include "server/common/Refusal.h"
#include "server/http/WebFiles.h"
#include "server/store/Store.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <cstdint>
#include <functional>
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

} // namespace

// What the server does on one loop: each request goes where its row's lane says, decided
// before the handler runs, and the handler runs once.
//   read:  on SQLite here, on the loop's own connection (a WAL read waits on no writer, and
//          costs less than a hand-off to a worker and back); on PostgreSQL, a round trip to
//          another process, on a worker with a pooled connection;
//   write: on SQLite in the next write group, on the store's writer thread, the reply sent
//          once the group is committed; on PostgreSQL on a worker, a transaction a write;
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

    // A write on a store that runs writes in groups goes whole to the writer: it is answered
    // there inside the next group, without a worker woken for it or waiting, and its reply is
    // sent once the group is committed. The request is the job's own: the job may outlast the
    // request's connection.
    Dispatch inGroup(const Endpoint& e, const HttpRequest& request) {
        return Later{[this, &e, request](std::function<void(HttpReply)> done) mutable {
            auto reply = std::make_shared<HttpReply>();
            Db::GroupJob job;
            const std::string path = request.path;
            job.run = [this, &e, request = std::move(request), reply](Connection& group) {
                *reply = answer(e, request, &group, Store::Writes::Savepoints);
                return true;
            };
            job.settled = [reply, path, done = std::move(done)](bool committed) {
                if (!committed) {
                    std::cerr << "sabora-server: " << path << ": the write was not committed\n";
                    *reply = text(500, "Server error.");
                }
                done(std::move(*reply));
            };
            db().submit(std::move(job));
        }};
    }

    // On a local store, the loop's own connection inside a read transaction no older than the
    // last commit; nullptr on a remote store, or when the connection cannot be had.
    Connection* reading() {
        if (db().dialect() != Dialect::Sqlite)
            return nullptr;
        if (!m_reads) {
            m_reads = std::make_shared<LoopConnection>();
            try {
                m_reads->connection = db().openConnection();
            } catch (const std::exception& e) {
                // The pool's connections serve the loop's reads instead, on workers.
                std::cerr << "sabora-server: a loop's own store connection: " << e.what() << "\n";
            }
        }
        LoopConnection& local = *m_reads;
        if (!local.connection)
            return nullptr;
        const std::uint64_t commits = db().commitCount();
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
        boost::asio::post(m_loop, [weak = std::weak_ptr<LoopConnection>(m_reads)] {
            if (auto held = weak.lock())
                held->endRead();
        });
        return local.connection.get();
    }

    Server& m_server;
    boost::asio::io_context& m_loop;
    std::shared_ptr<LoopConnection> m_reads; // SQLite only, opened on the first read
};

Server::Server(Services services, Listen listen)
    : m_services(std::move(services)), m_endpoints(allEndpoints()) {
    for (const Endpoint& e : m_endpoints)
        m_rows.try_emplace(e.path, &e);
    listen.maxBodyBytes = m_services.settings.maxBodyBytes;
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

HttpReply Server::serve(const Endpoint& e, const HttpRequest& request, Store& store) {
    try {
        Call call{m_services,
                  store,
                  Form::parse(e.get ? std::string_view() : request.body),
                  sessionTokenFromCookies(request.cookie),
                  {},
                  0,
                  {},
                  request.clientAddress,
                  e.lane == Lane::Hash ? &m_services.passwords : nullptr};
        checkAccess(e.rule, call);
        HttpReply reply = text(200, e.handler(call));
        reply.setCookie = std::move(call.setCookie);
        return reply;
    } catch (const Refusal& r) {
        return text(r.status, e.refusalText ? e.refusalText : r.what());
    } catch (const std::exception& ex) {
        // Only the endpoint and the failure are logged, never form values.
        std::cerr << "sabora-server: " << e.path << ": " << ex.what() << "\n";
        return text(500, "Server error.");
    }
}

void Server::serveWebFiles(std::shared_ptr<const WebFiles> files) {
    // The files first: "/app" alone is the second route's.
    serveGetPrefix(std::string(WebFiles::kPrefix), [files](const HttpRequest& request) {
        auto file = files->lookup(request.path); // as sent: lookup decodes it once
        if (!file)
            return text(404, "No such file.");
        HttpReply reply;
        reply.body = std::move(file->body);
        reply.contentType = std::move(file->contentType);
        reply.headers = std::move(file->headers);
        return reply;
    });
    serveGetPrefix("/app", [](const HttpRequest& request) {
        if (request.path != "/app")
            return text(404, "No such endpoint.");
        HttpReply moved = text(302, "");
        moved.headers.emplace_back("Location", "/app/");
        return moved;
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
