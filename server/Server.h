#pragma once
// The HTTP side: every endpoint under the name the app uses, each request parsed, checked and
// answered, every failure a short text with a 4xx (or 500 when the server itself failed).
// Where a request runs follows from its endpoint's row, before any of its work is done.
#include "server/endpoints/Endpoints.h"
#include "server/http/Http.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace sabora::server {

class Observability;
class Store;
class WebFiles;

// Where and how the server listens; the body bound comes from Settings.
using Listen = HttpSettings;

// A request whose row's access rule was checked: what its handler's call is made of besides
// the store, so that the handler can run later, on another thread and another store.
struct Admitted {
    Form form;
    std::string sessionToken;
    Account account;
    std::int64_t teacherId = 0;
    std::string clientAddress;
    std::string cookies;
    std::shared_ptr<const Rows> read; // what the row's read got with the check, if it rode on it
};

class Server {
public:
    Server(Services services, Listen listen);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // GET requests whose path starts with prefix (and is no endpoint) go to handler, which runs
    // on a worker thread: files under "/app/", say. Call before run().
    void serveGetPrefix(std::string prefix, HttpHandler handler);

    // Also serves the browser app's files under /app/ (GET only; "/app" moves to "/app/").
    void serveWebFiles(std::shared_ptr<const WebFiles> files);

    // Serves /healthz (the store answers or not) and /metrics (to the addresses the watch
    // allows), and labels the watch's counts by this server's paths. The watch's observer
    // goes into the Listen settings this server was made with. Call after serveWebFiles.
    void serveObservability(std::shared_ptr<Observability> watch);

    // Binds the socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    void stop();

    // The table of rows the server answers, for the tests that keep lists true.
    const Endpoints& endpoints() const { return m_endpoints; }
    // The row a request calls (path and method), nullptr when none.
    const Endpoint* rowOf(const HttpRequest& request) const;
    // A request of that row answered against that store on the calling thread: the access
    // check, then the handler, once. Each lane calls it with the store it gives.
    HttpReply serve(const Endpoint& e, const HttpRequest& request, Store& store);

    // The same in two steps, each with the store it is given: a SQLite write group runs both
    // in the write's savepoint, a read hands its handler the rows the check read with it.
    // admit answers a refused (or malformed) request itself.
    std::variant<Admitted, HttpReply> admit(const Endpoint& e, const HttpRequest& request,
                                            Store& reads);
    // admit's two halves: the request's fields and session token, read without the store; then
    // the access check of what prepare gave, which may run again on the same.
    std::variant<Admitted, HttpReply> prepare(const Endpoint& e, const HttpRequest& request) const;
    std::variant<Admitted, HttpReply> check(const Endpoint& e, Admitted prepared, Store& reads);
    // The handler, on the admitted request it is given (a write group that runs again checks
    // the prepared request again). queuedPush is set when its write queued notifications: the
    // caller wakes the sender once that write is committed.
    HttpReply answerAdmitted(const Endpoint& e, Admitted admitted, Store& store, bool& queuedPush);
    // Wakes this process's notification sender, if it has one.
    void wakePushSender() const;

private:
    class OnLoop;
    HttpReply answerOther(const HttpRequest& request) const;

    Services m_services;
    Endpoints m_endpoints;
    std::unordered_map<std::string, const Endpoint*> m_rows;
    std::vector<std::pair<std::string, HttpHandler>> m_prefixRoutes;
    std::unique_ptr<HttpServer> m_http;
};

} // namespace sabora::server
