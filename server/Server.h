#pragma once
// The HTTP side: every endpoint under the name the app uses, each request parsed, checked and
// answered, every failure a short text with a 4xx (or 500 when the server itself failed).
#include "server/endpoints/Endpoints.h"
#include "server/http/Http.h"

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sabora::server {

class Observability;
class WebFiles;

// Where and how the server listens; the body bound comes from Settings.
using Listen = HttpSettings;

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

private:
    struct Route;
    HttpReply answer(const HttpRequest& request);
    HttpReply serve(const Endpoint& e, const HttpRequest& request);
    LoopTry answerOnLoop(LoopCall& call);
    LoopTry answerOnLoopFromLocalStore(Route& route, LoopCall& call);
    LoopTry answerOnLoopFromRemoteStore(Route& route, LoopCall& call);
    LoopTry answerInGroup(LoopCall& call);

    struct Route {
        explicit Route(const Endpoint* e) : endpoint(e) {}
        const Endpoint* endpoint;
        // Set once a request of it wrote: its requests then go straight to a worker.
        std::atomic<bool> writes{false};
    };

    Services m_services;
    Endpoints m_endpoints;
    std::unordered_map<std::string, Route> m_routes;
    std::unordered_set<std::string> m_slowPaths;
    std::vector<std::pair<std::string, HttpHandler>> m_prefixRoutes;
    std::unique_ptr<HttpServer> m_http;
};

} // namespace sabora::server
