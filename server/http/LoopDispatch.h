#pragma once
// Where a loop's handler says a request is answered (Http.h: right there, on a worker, or
// later), and the wait on the loop for a reply that comes later. Asio alone: no Beast.
#include "server/http/Http.h"
#include "server/http/Workers.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/async_result.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <exception>
#include <memory>

namespace sabora::server {

// The handler's decision; a throw is answered with 500.
inline Dispatch dispatchOn(LoopHandler& handler, const HttpRequest& request) {
    try {
        return handler.dispatch(request);
    } catch (const std::exception& e) {
        return failed(request, e);
    }
}

// Waits for a reply that comes later; resumes on the loop, never inside the start's own call.
template <typename Token>
auto waitOnLoop(boost::asio::io_context& loop, Later& later, Token&& token) {
    return boost::asio::async_initiate<Token, void(HttpReply)>(
        [&loop, &later](auto done) {
            auto held = std::make_shared<decltype(done)>(std::move(done));
            later.start([&loop, held](HttpReply reply) {
                boost::asio::post(loop, [held, reply = std::move(reply)]() mutable {
                    (*held)(std::move(reply));
                });
            });
        },
        token);
}

} // namespace sabora::server
