/*
 * Decides whether the server may post to an endpoint, in two steps. The first parses the URL and
 * judges what its text alone shows; the second resolves the host and judges the addresses found.
 * Both use one test that compares an address with tables of blocks and looks inside IPv6 forms
 * that carry an IPv4 address. With allowLocal, the address test and the demand for https are left
 * out, but the URL must still parse. Reasons come back as texts, not exceptions.
 */
#include "server/push/Address.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <memory>

namespace sabora::server::push {
namespace {

constexpr std::size_t kMaxUrl = 2048;

struct Scheme {
    std::string_view name;
    int defaultPort;
};
constexpr std::array kSchemes{Scheme{"https", 443}, Scheme{"http", 80}};

// The comparison minds case, so parsePushAddress lowers the scheme first. The pointer leads into a
// constant table and stays valid; it is null for any other scheme.
const Scheme* findScheme(std::string_view name) {
    for (const Scheme& s : kSchemes)
        if (s.name == name)
            return &s;
    return nullptr;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Letters, digits and hyphens in labels between single dots; no dot at either end, so the
// name the post connects to is exactly the one that was checked.
bool isHostName(std::string_view host) {
    return !host.empty() && host.size() <= 253 && !host.starts_with('.') && !host.ends_with('.') &&
           host.find("..") == std::string_view::npos &&
           std::all_of(host.begin(), host.end(), [](char c) {
               // Capitals are not accepted, so the host must be lowered before the check.
               return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
           });
}

// At most five digits reach stoi, so the number is 99999 or less and cannot overflow. The range
// test then refuses 0 and 65536 upwards. Leading zeros pass: "00443" is 443.
std::optional<int> parsePort(std::string_view text) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int port = std::stoi(std::string(text));
    if (port < 1 || port > 65535)
        return std::nullopt;
    return port;
}

// Address blocks that lead into a local network, as (first bytes, prefix length).
struct Block {
    // Bytes not listed are zero, and only the first `bits` bits count. {172, 16} with 12 bits
    // fixes the first byte and the upper half of the second, so it covers 172.16 to 172.31.
    std::array<std::uint8_t, 16> prefix;
    int bits;
};
// Beside the local networks, blocks no public push service answers from: one send to them is
// a post into somebody's network, or to many hosts at once.
constexpr std::array<Block, 15> kLocalV4{{
    {{0}, 8},             // "this network", 0.0.0.0 among it
    {{10}, 8},            // private
    {{100, 64}, 10},      // shared, carrier-grade NAT
    {{127}, 8},           // loopback
    {{169, 254}, 16},     // link-local
    {{172, 16}, 12},      // private
    {{192, 0, 0}, 24},    // protocol assignments
    {{192, 0, 2}, 24},    // documentation
    {{192, 88, 99}, 24},  // relays to 6to4
    {{192, 168}, 16},     // private
    {{198, 18}, 15},      // benchmarking
    {{198, 51, 100}, 24}, // documentation
    {{203, 0, 113}, 24},  // documentation
    {{224}, 4},           // multicast
    {{240}, 4},           // reserved, the broadcast address among it
}};
// The /9 entry joins two neighbouring /10 blocks: fe80 and fec0 agree in their first nine bits and
// differ in the tenth. The empty prefix with 128 bits matches the all-zero address alone.
constexpr std::array<Block, 8> kLocalV6{{
    {{}, 128},                                               // unspecified ::
    {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}, 128}, // loopback ::1
    {{0, 0x64, 0xff, 0x9b, 0, 1}, 48},                       // NAT64 for local use
    {{0x01, 0x00, 0, 0, 0, 0, 0, 0}, 64},                    // discard 100::/64
    {{0x20, 0x01, 0x0d, 0xb8}, 32},                          // documentation
    {{0xfc}, 7},                                             // unique local fc00::/7
    {{0xfe, 0x80}, 9},                                       // link-local, and site-local fec0::/10
    {{0xff}, 8},                                             // multicast
}};

// IPv6 blocks whose addresses carry an IPv4 one, which is where they lead: the mapped
// ::ffff:a.b.c.d, the old compatible ::a.b.c.d, NAT64's 64:ff9b::a.b.c.d, and 6to4's
// 2002:aabb:ccdd::, as (block, the byte where the IPv4 address starts).
struct Wrapping {
    Block block;
    int at;
};
// For 2002:a00:1:: the last entry matches on 16 bits, and the bytes from 2 on are 10, 0, 0, 1: the
// private address 10.0.0.1. No address fits two entries, so their order does not matter.
constexpr std::array<Wrapping, 4> kWrapsV4{{
    {{{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff}, 96}, 12},
    {{{}, 96}, 12},
    {{{0, 0x64, 0xff, 0x9b}, 96}, 12},
    {{{0x20, 0x02}, 16}, 2},
}};

// Goes bit by bit, so a prefix length need not end on a whole byte. The address must have at least
// as many bytes as the prefix covers.
bool inBlock(const std::uint8_t* address, const Block& block) {
    for (int bit = 0; bit < block.bits; ++bit) {
        const int byte = bit / 8;
        // The highest bit comes first: bit 9 is in byte 1 under the mask 0x40.
        const int mask = 0x80 >> (bit % 8);
        if ((address[byte] & mask) != (block.prefix[static_cast<std::size_t>(byte)] & mask))
            return false;
    }
    return true;
}

template <std::size_t N>
bool inAny(const std::uint8_t* address, const std::array<Block, N>& blocks) {
    return std::any_of(blocks.begin(), blocks.end(),
                       [&](const Block& b) { return inBlock(address, b); });
}

struct AddrinfoFree {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

std::string addressText(const sockaddr* sa) {
    // Zero-filled, so a family other than these two, or a failed conversion, gives an empty text,
    // which resolveRoute skips. The size is enough for either family.
    char text[INET6_ADDRSTRLEN] = {};
    if (sa->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(sa)->sin_addr, text, sizeof text);
    else if (sa->sa_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(sa)->sin6_addr, text,
                  sizeof text);
    return text;
}

} // namespace

std::string PushAddress::origin() const {
    const Scheme* s = findScheme(scheme);
    // A parsed host holds a colon only when it is an IPv6 address, since isHostName refuses
    // colons. The brackets that parsing took off are put back here.
    const bool v6 = host.find(':') != std::string::npos;
    std::string out = scheme + "://" + (v6 ? "[" + host + "]" : host);
    // The scheme's default port is left out even when it was written: https with :443 loses it,
    // with :8443 keeps it.
    if (portGiven && (s == nullptr || port != s->defaultPort))
        out += ":" + std::to_string(port);
    return out;
}

// Stops at the first fault. The refusal is cleared at the start, so it is empty exactly when an
// address is returned.
std::optional<PushAddress> parsePushAddress(std::string_view url, std::string& refusal) {
    refusal.clear();
    const auto refuse = [&](std::string why) {
        refusal = std::move(why);
        return std::nullopt;
    };
    if (url.size() > kMaxUrl)
        return refuse("the endpoint is longer than " + std::to_string(kMaxUrl) + " bytes");
    // Also keeps a zero byte out of the host, which would cut the text short where it is passed on
    // as a C string.
    if (std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c >= 0x7f; }))
        return refuse("the endpoint holds blanks, control or non-ASCII characters");
    const std::size_t colon = url.find("://");
    if (colon == std::string_view::npos)
        return refuse("the endpoint is no absolute address");
    PushAddress a;
    a.scheme = lower(url.substr(0, colon));
    const Scheme* scheme = findScheme(a.scheme);
    if (scheme == nullptr)
        return refuse("the endpoint's scheme is neither https nor http");
    const std::string_view rest = url.substr(colon + 3);
    // Without any of the three characters the search gives npos, and the whole rest is the
    // authority.
    const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos)
        return refuse("the endpoint carries a user name");
    std::string_view host = authority;
    std::string_view port;
    bool hasPort = false;
    // An IPv6 address has colons of its own, so a port is looked for only behind the closing
    // bracket.
    if (authority.starts_with('[')) {
        const std::size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return refuse("the endpoint's IPv6 address is not closed");
        // In "[::1]" the closing bracket is at 4, so three characters from index 1 are taken:
        // "::1".
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && !after.starts_with(':'))
            return refuse("the endpoint's host is malformed");
        hasPort = !after.empty();
        port = hasPort ? after.substr(1) : after;
        a.host = lower(host);
        in6_addr v6{};
        if (inet_pton(AF_INET6, a.host.c_str(), &v6) != 1)
            return refuse("the endpoint's IPv6 address is malformed");
        a.ipLiteral = true;
    } else {
        if (const std::size_t c = authority.find(':'); c != std::string_view::npos) {
            host = authority.substr(0, c);
            port = authority.substr(c + 1);
            // Set even when nothing follows the colon, so "host:" is refused as a malformed port
            // and does not fall back to the default.
            hasPort = true;
        }
        a.host = lower(host);
        if (!isHostName(a.host))
            return refuse("the endpoint's host is malformed");
        in_addr v4{};
        // Only four dotted numbers count as a literal here. A short form such as 127.1 passes as a
        // name, and resolveRoute checks the address it turns into.
        a.ipLiteral = inet_pton(AF_INET, a.host.c_str(), &v4) == 1;
    }
    a.port = scheme->defaultPort;
    if (hasPort) {
        const std::optional<int> p = parsePort(port);
        if (!p)
            return refuse("the endpoint's port is malformed");
        a.port = *p;
        a.portGiven = true;
    }
    return a;
}

bool isPublicAddress(std::string_view ip) {
    const std::string text(ip);
    std::uint8_t bytes[16] = {};
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1)
        return !inAny(bytes, kLocalV4);
    if (inet_pton(AF_INET6, text.c_str(), bytes) != 1)
        return false;
    // Tested before the wrapped forms, because :: and ::1 also lie in the block of the old
    // compatible addresses.
    if (inAny(bytes, kLocalV6))
        return false;
    for (const Wrapping& w : kWrapsV4)
        if (inBlock(bytes, w.block))
            return !inAny(bytes + w.at, kLocalV4);
    return true;
}

std::string checkEndpoint(std::string_view url, bool allowLocal) {
    std::string refusal;
    const std::optional<PushAddress> a = parsePushAddress(url, refusal);
    if (!a)
        return refusal;
    if (allowLocal)
        return {};
    if (a->scheme != "https")
        return "the endpoint is not an https address";
    if (a->ipLiteral && !isPublicAddress(a->host))
        return "the endpoint's address " + a->host + " is not on the public internet";
    return {};
}

Route resolveRoute(const PushAddress& address, bool allowLocal) {
    Route route;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Asking for one socket type keeps the same address from being listed once for each type.
    hints.ai_socktype = SOCK_STREAM;
    // A literal is only converted, with no name lookup.
    if (address.ipLiteral)
        hints.ai_flags = AI_NUMERICHOST;
    addrinfo* found = nullptr;
    const int status =
        getaddrinfo(address.host.c_str(), std::to_string(address.port).c_str(), &hints, &found);
    const std::unique_ptr<addrinfo, AddrinfoFree> owned(found);
    if (status != 0) {
        route.failure = "cannot resolve " + address.host + ": " + gai_strerror(status);
        return route;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        const std::string text = addressText(a->ai_addr);
        // The route keeps each address once, in the order the resolver gave them.
        if (text.empty() || std::find(route.addresses.begin(), route.addresses.end(), text) !=
                                route.addresses.end())
            continue;
        // One such address refuses the whole host. With a public address first and a private one
        // second, the first is dropped again, and the route comes back empty with its refusal set.
        if (!allowLocal && !isPublicAddress(text)) {
            route.addresses.clear();
            route.refusal = address.host + " resolves to " + text +
                            ", an address that is not on the public internet";
            return route;
        }
        route.addresses.push_back(text);
    }
    if (route.addresses.empty())
        route.failure = "no address for " + address.host;
    return route;
}

} // namespace sabora::server::push
