#pragma once
// The HTTP side: every endpoint under the name the app uses, each request parsed, checked and
// answered, every failure a short text with a 4xx (or 500 when the server itself failed).
#include "server/Call.h"

#include <memory>
#include <string>

namespace httplib {
class Server;
}

namespace sabora::server {

class WebFiles;

struct Listen {
    std::string host = "127.0.0.1";
    int port = 8080; // 0: any free port
    std::string tlsCert;
    std::string tlsKey;
    int threads = 128; // at or above the number of keep-alive clients served at once
};

class Server {
public:
    Server(Services services, Listen listen);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    // Also serves the browser app's files under /app/ (GET only; "/app" moves to "/app/").
    void serveWebFiles(std::shared_ptr<const WebFiles> files);

    // Binds the socket; returns the port (useful with port 0). Throws on failure.
    int bind();
    // Serves until stop(); returns false when serving failed.
    bool run();
    void stop();

private:
    void route(const Endpoint& e);

    Services m_services;
    Listen m_listen;
    std::unique_ptr<httplib::Server> m_http;
    Endpoints m_endpoints;
    int m_listenSocket = -1;
};

} // namespace sabora::server
