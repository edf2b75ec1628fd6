#include "server/Server.h"

#include "server/Refusal.h"
#include "server/Sessions.h"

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
    : services_(std::move(services)), listen_(std::move(listen)), http_(makeHttp(listen_)) {
    addAccountEndpoints(endpoints_);
    addLinkEndpoints(endpoints_);
    addMarkEndpoints(endpoints_);
    addStudentRecordEndpoints(endpoints_);
    addContentEndpoints(endpoints_);
    addPublicEndpoints(endpoints_);
    for (const Endpoint& e : endpoints_)
        route(e);

    // Without it every keep-alive request waits for the delayed ACK.
    http_->set_tcp_nodelay(true);
    http_->set_keep_alive_max_count(100000);
    http_->set_payload_max_length(services_.settings.maxBodyBytes);
    const int threads = listen_.threads;
    // The library takes ownership of the queue it is given.
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
    // The library listens with a backlog of 5, so a burst of new clients would wait a second
    // for the handshake to be retried; the socket is noted here and its backlog raised below.
    http_->set_socket_options([this](socket_t s) {
        httplib::default_socket_options(s);
        listenSocket_ = s;
    });
    http_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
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
            Call call{services_,
                      Form::parse(e.get ? std::string_view() : req.body),
                      sessionTokenFromCookies(req.get_header_value("Cookie")),
                      {},
                      {}};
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
        http_->Get(e.path, serve);
    else
        http_->Post(e.path, serve);
}

int Server::bind() {
    int port = listen_.port;
    if (port == 0) {
        port = http_->bind_to_any_port(listen_.host);
        if (port <= 0)
            throw std::runtime_error("cannot listen on " + listen_.host);
    } else if (!http_->bind_to_port(listen_.host, listen_.port)) {
        throw std::runtime_error("cannot listen on " + listen_.host + ":" +
                                 std::to_string(listen_.port));
    }
    if (listenSocket_ >= 0)
        ::listen(listenSocket_, 1024);
    return port;
}

bool Server::run() {
    return http_->listen_after_bind();
}

void Server::stop() {
    http_->stop();
}

} // namespace sabora::server
