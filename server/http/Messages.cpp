/*
 * Converts between Beast's messages and the plain HttpRequest and HttpReply that handlers use. On
 * the way in, buffered bytes are fed to the parser, the head can be refused before the body is
 * parsed, and a finished request is moved out for the handler. On the way out, handler replies and
 * the transport's own refusals are built by the same function, so their framing headers are set
 * alike.
 */
#include "server/http/Messages.h"
#include "server/http/RequestRules.h"

namespace sabora::server {

namespace beast = boost::beast;
namespace bhttp = beast::http;
using beast::error_code;

Response makeResponse(HttpReply& reply, unsigned version, bool keepAlive) {
    Response res{static_cast<bhttp::status>(reply.status), version};
    res.set(bhttp::field::content_type, reply.contentType);
    if (!reply.setCookie.empty())
        res.set(bhttp::field::set_cookie, reply.setCookie);
    for (const auto& [name, value] : reply.headers)
        res.set(name, value);
    res.body() = {std::move(reply.body), std::move(reply.sharedBody)};
    res.keep_alive(keepAlive);
    // Works out the length from the body, so it comes after the body is stored and before the 304
    // case, whose Content-Length it would otherwise replace.
    res.prepare_payload();
    // A 304 has no body; the length it may carry is that of the 200 it stands for.
    if (reply.status == 304)
        for (const auto& [name, value] : reply.headers)
            if (beast::iequals(name, "Content-Length"))
                res.set(bhttp::field::content_length, value);
    return res;
}

Response refusal(int status, std::string_view text) {
    HttpReply reply{status, std::string(text), HttpReply{}.contentType, {}, {}, {}};
    return makeResponse(reply, 11, false);
}

std::optional<Response> refusalFor(const error_code& ec) {
    // The specific limits come first: they share the category tested further down and would all
    // end as a plain 400.
    if (ec == bhttp::error::body_limit)
        return refusal(413, "Request body too large.");
    if (ec == bhttp::error::header_limit)
        return refusal(431, "Request header too large.");
    if (ec == bhttp::error::buffer_overflow) // the buffer holds no more of a line
        return refusal(400, "Chunk line or trailer too long.");
    // These two are in the parser's category as well, but mean the client closed, so there is
    // nobody to answer.
    const bool gone = ec == bhttp::error::end_of_stream || ec == bhttp::error::partial_message;
    if (!gone && ec.category() == bhttp::make_error_code(bhttp::error::bad_method).category())
        return refusal(400, "Bad request.");
    return std::nullopt;
}

std::optional<Response> refusedHead(const RequestParser& parser, bool tls) {
    const auto& req = parser.get();
    // Tells a missing header from an empty one; req[f] alone gives an empty view for both.
    auto field = [&req](bhttp::field f) {
        return req.count(f) > 0 ? std::optional(req[f]) : std::nullopt;
    };
    const std::optional<HeadRefusal> no = refusalOf(
        {req.method_string(), req.target(), req.version(), req.count(bhttp::field::host),
         req[bhttp::field::host], field(bhttp::field::origin), field(bhttp::field::referer),
         req.count(bhttp::field::transfer_encoding) > 0 && !parser.chunked()},
        tls);
    return no ? std::optional(refusal(no->status, no->text)) : std::nullopt;
}

void putBuffered(RequestParser& parser, beast::flat_buffer& buffer, error_code& ec, bool headOnly) {
    // When eager, one put goes on from the head into the body; otherwise it stops after the head
    // and leaves the body's bytes in the buffer.
    parser.eager(!headOnly);
    auto more = [&] { return headOnly ? !parser.is_header_done() : !parser.is_done(); };
    while (buffer.size() > 0 && more()) {
        const std::size_t used = parser.put(buffer.data(), ec);
        buffer.consume(used);
        if (ec == bhttp::error::need_more)
            ec = {};
        // Nothing used means the parser needs more bytes than the buffer holds; going on would
        // loop forever.
        if (ec || used == 0)
            return;
    }
}

HttpRequest toRequest(bhttp::request<bhttp::string_body>& req, const std::string& peer) {
    const auto target = req.target();
    const auto mark = target.find('?');
    // Splits at the first "?": "/a?b?c" gives the query "b?c".
    const auto query = mark == target.npos ? target.substr(0, 0) : target.substr(mark + 1);
    return HttpRequest{std::string(req.method_string()),
                       std::string(targetPath(target)),
                       std::move(req.body()),
                       std::string(req[bhttp::field::cookie]),
                       peer,
                       std::string(query.data(), query.size()),
                       std::string(req[bhttp::field::if_none_match]),
                       std::string(req[bhttp::field::accept_encoding])};
}

} // namespace sabora::server
