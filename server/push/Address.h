#pragma once
// Where the server may post a push message: an https push service on the public internet. A
// forged subscription must not make the server post into the school's own network, so the
// host is resolved once, every address it has is checked, and the post goes to those checked
// addresses only.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server::push {

struct PushAddress {
    std::string scheme; // "https", or "http" where local push services are allowed
    std::string host;   // lower case; an IPv6 address without its brackets
    int port = 0;       // the one given, or the scheme's default
    bool portGiven = false;
    bool ipLiteral = false; // the host is an address, not a name
    // scheme://host[:port], the push service's origin that a signature names.
    std::string origin() const;
};

// The address of a push endpoint, or nullopt with the reason in `refusal`.
std::optional<PushAddress> parsePushAddress(std::string_view url, std::string& refusal);

// An IP address (text) of the public internet: not loopback, private, unique local,
// link-local, shared (carrier-grade NAT) or unspecified. False for a text that is no address.
bool isPublicAddress(std::string_view ip);

// What can be said of an endpoint without a name lookup: the reason it is refused, empty when
// it may be kept (its name is checked again when a message is sent).
std::string checkEndpoint(std::string_view url, bool allowLocal);

// The host's addresses, every one checked, to connect to and nowhere else.
struct Route {
    std::vector<std::string> addresses; // empty when refused or not found
    std::string refusal;                // a permanent no: an address that is not public
    std::string failure;                // a passing one: the name did not resolve
};
Route resolveRoute(const PushAddress& address, bool allowLocal);

} // namespace sabora::server::push
