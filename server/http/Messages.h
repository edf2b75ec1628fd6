#pragma once
// The messages the connections read and write, as Beast holds them: a reply made from what a
// handler answered, the transport's own refusals, and a request as the handlers take it. Only
// the HTTP layer's own files include this (Beast stays behind Http.h).
#include "server/http/Http.h"
#include "server/http/ReplyBody.h"

// Header values and targets are the standard's string views, as the rules take them.
#ifndef BOOST_BEAST_USE_STD_STRING_VIEW
#define BOOST_BEAST_USE_STD_STRING_VIEW
#endif
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace sabora::server {

using RequestParser = boost::beast::http::request_parser<boost::beast::http::string_body>;
using Response = boost::beast::http::response<ReplyBody>;

// The reply as the serializer takes it: its body is moved or shared, never copied.
Response makeResponse(HttpReply& reply, unsigned version, bool keepAlive);
// A refusal of the transport's own; the connection ends after it.
Response refusal(int status, std::string_view text);
// What the transport answers a request it cannot read; nothing when the client simply went
// away or took too long.
std::optional<Response> refusalFor(const boost::beast::error_code& ec);
// What a request is refused for by its head alone, before its body is read.
std::optional<Response> refusedHead(const RequestParser& parser, bool tls);
// Parses what the buffer already holds: the head alone, or the rest. Most requests come whole
// in one read: they are parsed here, with no read started for them. need_more is no error
// here: the read goes on from where this left off.
void putBuffered(RequestParser& parser, boost::beast::flat_buffer& buffer,
                 boost::beast::error_code& ec, bool headOnly);
// The request as the handlers take it; its body is moved out.
HttpRequest toRequest(boost::beast::http::request<boost::beast::http::string_body>& req,
                      const std::string& peer);

} // namespace sabora::server
