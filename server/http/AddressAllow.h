#pragma once
// A list of client address ranges (CIDR, IPv4 and IPv6). An IPv4 address and its IPv4-mapped
// IPv6 form (::ffff:a.b.c.d, as a dual-stack socket reports it) are one address to the list.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sabora::server {

class AddressAllow {
public:
    // "127.0.0.0/8,::1": ranges separated by commas (spaces around them are ignored); an
    // address alone is a range of one. Throws std::invalid_argument naming a bad entry.
    static AddressAllow parse(std::string_view list);

    // clientAddress as the transport reports it ("127.0.0.1", "::1", "fe80::1%eth0").
    bool allows(std::string_view clientAddress) const;

private:
    using Bytes = std::array<unsigned char, 16>;
    struct Range {
        Bytes base;
        int prefix; // bits, in the IPv6 form
    };
    std::vector<Range> m_ranges;
};

} // namespace sabora::server
