#pragma once
// What the transport needs of the system before and around its loops: the TLS context, the
// listening socket, and a thread for each loop.
#include "server/http/Http.h"

// Asio's awaitable.hpp uses std::exchange without including <utility>.
#include <utility>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace sabora::server {

using Loops = std::vector<std::unique_ptr<boost::asio::io_context>>;

// The TLS context the settings ask for; nothing for plain HTTP. Throws std::invalid_argument
// when only one of certificate and key is given, or either cannot be loaded.
std::optional<boost::asio::ssl::context> tlsOf(const HttpSettings& s);

// The settings' loops; one per core when they leave the count at 0.
Loops makeLoops(const HttpSettings& s);

// Opens, binds and listens on the settings' address; returns the port. Throws with a clear
// message when the address is busy or cannot be used.
int listenOn(boost::asio::ip::tcp::acceptor& acceptor, const HttpSettings& s);

// Accepts clients until the acceptor closes, each on the next loop in turn: accepted gets the
// socket (made on that loop) and the loop's index.
boost::asio::awaitable<void>
acceptInTurn(boost::asio::ip::tcp::acceptor& acceptor, const Loops& loops,
             std::function<void(boost::asio::ip::tcp::socket, std::size_t)> accepted);

// Ends the connection without waiting, whatever state it is in.
void closeQuietly(boost::asio::ip::tcp::socket& socket);

// Runs every loop, each on a thread of its own (the first on the caller's), until they stop.
void runLoops(const Loops& loops);

} // namespace sabora::server
