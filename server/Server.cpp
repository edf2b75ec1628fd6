#include "server/Server.h"

#include "server/Refusal.h"
#include "server/Sessions.h"
#include "server/WebFiles.h"

#include <httplib.h>
#include <iostream>
#include <sys/socket.h>

namespace sabora::server {
namespace {

constexpr const char* kTextType = "text/plain; charset=utf-8";

std::unique_ptr<httplib::Server> makeHttp(const Listen& l) {
    if (l.tlsCert.empty() != l.tlsKey.empty())
        throw std::invalid_argument("--tls-cert and --tls-key go together");
    if (l.tlsCert.empty())
        return std::make_unique<httplib::Server>();
    auto tls = std::make_unique<httplib::SSLServer>(l.tlsCert.c_str(), l.tlsKey.c_str());
    if (!tls->is_valid())
        throw std::invalid_argument("cannot load the TLS certificate or key");
    return tls;
}

} // namespace

Server::Server(Services services, Listen listen)
    : m_services(std::move(services)), m_listen(std::move(listen)), m_http(makeHttp(m_listen)) {
    addAccountEndpoints(m_endpoints);
    addLinkEndpoints(m_endpoints);
    addMarkEndpoints(m_endpoints);
    addStudentRecordEndpoints(m_endpoints);
    addContentEndpoints(m_endpoints);
    addPublicEndpoints(m_endpoints);
    for (const Endpoint& e : m_endpoints)
        route(e);

    // Without it every keep-alive request waits for the delayed ACK.
    m_http->set_tcp_nodelay(true);
    m_http->set_keep_alive_max_count(100000);
    m_http->set_payload_max_length(m_services.settings.maxBodyBytes);
    const int threads = m_listen.threads;
    // The library takes ownership of the queue it is given.
    m_http->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library listens with a backlog of 5, so a burst of new clients would wait a second
    // for the handshake to be retried; the socket is noted here and its backlog raised below.
    m_http->set_socket_options([this](socket_t s) {
        httplib::default_socket_options(s);
        m_listenSocket = s;
    });
    m_http->set_error_handler([](const httplib::Request&, httplib::Response& res) {
        // An endpoint's own refusal has its text already, which may be empty on purpose.
        if (res.body.empty() && !res.has_header("Content-Type"))
            res.set_content(res.status == 413   ? "Request body too large."
                            : res.status == 404 ? "No such endpoint."
                            : res.status < 500  ? "Bad request."
                                                : "Server error.",
                            kTextType);
    });
}

Server::~Server() = default;

void Server::route(const Endpoint& e) {
    auto serve = [this, &e](const httplib::Request& req, httplib::Response& res) {
        try {
            Call call{m_services,
                      Form::parse(e.get ? std::string_view() : req.body),
                      sessionTokenFromCookies(req.get_header_value("Cookie")),
                      {},
                      {},
                      req.remote_addr};
            std::string body = e.handler(call);
            if (!call.setCookie.empty())
                res.set_header("Set-Cookie", call.setCookie);
            res.set_content(std::move(body), kTextType);
        } catch (const Refusal& r) {
            res.status = r.status;
            res.set_content(e.refusalText ? e.refusalText : r.what(), kTextType);
        } catch (const std::exception& ex) {
            // Only the endpoint and the failure are logged, never form values.
            std::cerr << "sabora-server: " << e.path << ": " << ex.what() << "\n";
            res.status = 500;
            res.set_content("Server error.", kTextType);
        }
    };
    if (e.get)
        m_http->Get(e.path, serve);
    else
        m_http->Post(e.path, serve);
}

void Server::serveWebFiles(std::shared_ptr<const WebFiles> files) {
    m_http->Get("/app",
                [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/app/"); });
    m_http->Get(R"(/app/.*)", [files](const httplib::Request& req, httplib::Response& res) {
        auto file = files->lookup(req.target); // as sent: lookup decodes it once
        if (!file) {
            res.status = 404;
            res.set_content("No such file.", kTextType);
            return;
        }
        for (const auto& [name, value] : file->headers)
            res.set_header(name, value);
        res.set_content(std::move(file->body), file->contentType);
    });
}

int Server::bind() {
    int port = m_listen.port;
    if (port == 0) {
        port = m_http->bind_to_any_port(m_listen.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + m_listen.host);
    } else if (!m_http->bind_to_port(m_listen.host, m_listen.port)) {
        throw std::runtime_error("cannot listen on " + m_listen.host + ":" +
                                 std::to_string(m_listen.port));
    }
    if (m_listenSocket >= 0)
        ::listen(m_listenSocket, 1024);
    return port;
}

bool Server::run() {
    return m_http->listen_after_bind();
}

void Server::stop() {
    m_http->stop();
}

} // namespace sabora::server
