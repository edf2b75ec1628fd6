/*
 * Decides whether a client address lies in one of a list of ranges. parse turns each entry into 16
 * base bytes and a prefix counted over all 128 bits, and allows brings the client's address to the
 * same form, so one comparison serves both families. A bad entry throws before a list is returned,
 * so no partly read list is ever used.
 */
#include "server/http/AddressAllow.h"

#include <arpa/inet.h>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace sabora::server {
namespace {

using Bytes = std::array<unsigned char, 16>;

// The IPv6 form of an address: an IPv4 one mapped into ::ffff:0:0/96. Nothing when it is none.
std::optional<Bytes> toBytes(const std::string& text, bool& wasV4) {
    Bytes out{};
    unsigned char v4[4];
    if (inet_pton(AF_INET, text.c_str(), v4) == 1) {
        out[10] = out[11] = 0xff;
        std::copy(v4, v4 + 4, out.begin() + 12);
        wasV4 = true;
        return out;
    }
    wasV4 = false;
    if (inet_pton(AF_INET6, text.c_str(), out.data()) == 1)
        return out;
    return std::nullopt;
}

bool inRange(const Bytes& a, const Bytes& base, int prefix) {
    for (int bit = 0; bit < prefix; bit += 8) {
        const int bits = std::min(8, prefix - bit);
        // For prefix 100, twelve whole bytes are compared, then bit 96 leaves 4 bits and the mask
        // is 0xf0. Both sides are masked, so a base may have bits set past its prefix. Prefix 0
        // matches every address.
        const unsigned char mask = static_cast<unsigned char>(0xff << (8 - bits));
        if ((a[bit / 8] & mask) != (base[bit / 8] & mask))
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view s) {
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// The prefix length of "/N": digits only, at most max.
std::optional<int> prefixOf(std::string_view digits, int max) {
    // Three digits keep n at 999 or less, so it cannot overflow before the comparison with max.
    if (digits.empty() || digits.size() > 3)
        return std::nullopt;
    int n = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n <= max ? std::optional<int>(n) : std::nullopt;
}

} // namespace

AddressAllow AddressAllow::parse(std::string_view list) {
    AddressAllow allow;
    if (trimmed(list).empty())
        return allow; // no one
    for (bool more = true; more;) {
        const std::size_t comma = list.find(',');
        const std::string_view entry = trimmed(list.substr(0, comma));
        more = comma != list.npos;
        // After a trailing comma one more, empty entry is read, and it throws.
        list = more ? list.substr(comma + 1) : std::string_view();
        const std::size_t slash = entry.find('/');
        bool v4 = false;
        const auto base = toBytes(std::string(entry.substr(0, slash)), v4);
        std::optional<int> prefix = v4 ? 32 : 128;
        if (slash != entry.npos)
            prefix = prefixOf(entry.substr(slash + 1), v4 ? 32 : 128);
        if (!base || !prefix)
            throw std::invalid_argument("not an address range (CIDR): \"" + std::string(entry) +
                                        "\"");
        allow.m_ranges.push_back(Range{*base, v4 ? 96 + *prefix : *prefix});
    }
    return allow;
}

bool AddressAllow::allows(std::string_view clientAddress) const {
    bool v4 = false;
    // inet_pton takes no zone, so "fe80::1%eth0" is looked up as fe80::1.
    const auto a = toBytes(std::string(clientAddress.substr(0, clientAddress.find('%'))), v4);
    if (!a)
        return false;
    for (const Range& r : m_ranges)
        if (inRange(*a, r.base, r.prefix))
            return true;
    return false;
}

} // namespace sabora::server
