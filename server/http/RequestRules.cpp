#include "server/http/RequestRules.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace sabora::server {
namespace {

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool isScheme(std::string_view s) {
    return !s.empty() && std::isalpha(static_cast<unsigned char>(s.front())) &&
           std::all_of(s.begin(), s.end(), [](unsigned char c) {
               return std::isalnum(c) || c == '+' || c == '-' || c == '.';
           });
}

// "scheme://authority/rest" in its parts; rest starts with "/", "?" or "#", or is empty.
struct Absolute {
    std::string scheme; // in lower case
    std::string_view authority;
    std::string_view rest;
};

std::optional<Absolute> splitAbsolute(std::string_view uri) {
    const std::size_t colon = uri.find("://");
    if (colon == std::string_view::npos || !isScheme(uri.substr(0, colon)))
        return std::nullopt;
    const std::string_view after = uri.substr(colon + 3);
    const std::size_t end = std::min(after.find_first_of("/?#"), after.size());
    return Absolute{lower(uri.substr(0, colon)), after.substr(0, end), after.substr(end)};
}

bool isWeb(const Absolute& a) {
    return a.scheme == "http" || a.scheme == "https";
}

// An authority's host (in lower case) and port, the port the scheme's own when it names none;
// nothing when it is no plain host[:port].
struct HostPort {
    std::string host;
    std::string_view port;
    bool operator==(const HostPort&) const = default;
};

std::optional<HostPort> hostPortOf(std::string_view scheme, std::string_view authority) {
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return std::nullopt;
    std::string_view host = authority, port;
    const std::size_t close = authority.front() == '[' ? authority.find(']') : 0;
    if (close == std::string_view::npos)
        return std::nullopt;
    const std::size_t colon = authority.find(':', close);
    if (colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    } else if (close + 1 < authority.size() && close > 0) {
        return std::nullopt; // something after "[...]" that is no port
    }
    if (host.empty())
        return std::nullopt;
    if (port.empty())
        port = scheme == "https" ? "443" : "80";
    return HostPort{lower(host), port};
}

} // namespace

std::string_view targetPath(std::string_view target) {
    if (const std::optional<Absolute> a = splitAbsolute(target); a && isWeb(*a)) {
        const std::string_view path = a->rest.substr(0, a->rest.find_first_of("?#"));
        return path.empty() ? "/" : path;
    }
    return target.substr(0, target.find('?'));
}

namespace {

// The host (with its port, if any) an absolute-form target names; nothing for another form.
std::optional<std::string_view> targetAuthority(std::string_view target) {
    if (const std::optional<Absolute> a = splitAbsolute(target); a && isWeb(*a))
        return a->authority;
    return std::nullopt;
}

// An HTTP/1.1 request carries exactly one Host header, and no request carries two.
bool hostCountAllowed(unsigned version, std::size_t hosts) {
    return hosts == 1 || (hosts == 0 && version < 11);
}

// True when a request that may change state (any method but GET, HEAD and OPTIONS) names, by
// its Origin header or, without one, its Referer, another origin than the server's own: scheme
// and host as the request names it (its Host, with the port). Neither header (a client that is
// no browser) is no other origin.
bool fromAnotherOrigin(const RequestHead& head, std::string_view scheme, std::string_view host) {
    if (head.method == "GET" || head.method == "HEAD" || head.method == "OPTIONS")
        return false;
    const std::optional<std::string_view> from = head.origin ? head.origin : head.referer;
    if (!from)
        return false;
    // "null" (a sandboxed or opaque page), or anything else that is no web address, is
    // another origin; so is an Origin with more than scheme and host.
    const std::optional<Absolute> theirs = splitAbsolute(*from);
    if (!theirs || theirs->scheme != scheme || (head.origin && !theirs->rest.empty()))
        return true;
    const std::optional<HostPort> a = hostPortOf(theirs->scheme, theirs->authority);
    const std::optional<HostPort> b = hostPortOf(scheme, host);
    return !a || !b || *a != *b;
}

} // namespace

std::optional<HeadRefusal> refusalOf(const RequestHead& head, bool tls) {
    if (head.unframedEncoding || !hostCountAllowed(head.version, head.hosts))
        return HeadRefusal{400, "Bad request."};
    // An absolute-form target names the host in place of the Host header.
    const std::string_view host = targetAuthority(head.target).value_or(head.host);
    if (fromAnotherOrigin(head, tls ? "https" : "http", host))
        return HeadRefusal{403, "Requests from other origins are refused."};
    return std::nullopt;
}

BodyBound bodyBoundOf(const BodyRule& rule, std::string_view target, bool chunked,
                      std::optional<std::uint64_t> length) {
    const std::vector<std::string>& paths = *rule.largePaths;
    const bool largePath = std::find(paths.begin(), paths.end(), targetPath(target)) != paths.end();
    BodyBound out;
    out.large = largePath && (chunked || (length && *length > rule.maxBodyBytes));
    out.limit = out.large ? rule.maxLargeBodyBytes : rule.maxBodyBytes;
    if (length && *length > out.limit)
        out.refusal = HeadRefusal{413, "Request body too large."};
    return out;
}

} // namespace sabora::server
