#pragma once
// The rules a request's head must meet beyond its framing: the forms of its target, its Host
// header, and where a request that may change state comes from (a page of another origin on
// the same site is no origin of ours, whatever its cookies).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

// What the rules read in a request's head: views into it.
struct RequestHead {
    std::string_view method;
    std::string_view target;
    unsigned version = 11; // 10 for HTTP/1.0
    std::size_t hosts = 0; // how many Host headers it has
    std::string_view host; // the first
    std::optional<std::string_view> origin;
    std::optional<std::string_view> referer;
    // A Transfer-Encoding that does not end in chunked: framing that two readers could take
    // differently (a request smuggled past a proxy starts that way).
    bool unframedEncoding = false;
};

struct HeadRefusal {
    int status;
    const char* text;
};

// What a request is refused with by its head alone (before its body is read); nothing when it
// passes. tls: the request came over TLS, so the server's own origin is an https one.
std::optional<HeadRefusal> refusalOf(const RequestHead& head, bool tls);

// How large a request's body may be, decided from its head before any of the body is read.
struct BodyRule {
    std::size_t maxBodyBytes;                   // every path's
    const std::vector<std::string>* largePaths; // paths whose body may be large
    std::size_t maxLargeBodyBytes;
};
struct BodyBound {
    std::size_t limit = 0;
    bool large = false; // the body needs a place in the budget of large bodies
    std::optional<HeadRefusal> refusal;
};
// length: the Content-Length, none when chunked (a chunked body on a large path is counted as
// large, since its size is known only as it comes).
BodyBound bodyBoundOf(const BodyRule& rule, std::string_view target, bool chunked,
                      std::optional<std::uint64_t> length);

// The path a target names, without its query: origin form ("/a.php?x=1") as sent, absolute
// form ("http://host:8080/a.php") its path ("/" when it has none). Any other form is kept as
// sent.
std::string_view targetPath(std::string_view target);

} // namespace sabora::server
