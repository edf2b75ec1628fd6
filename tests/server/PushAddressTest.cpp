// Where notifications may go: https push services on the public internet only, so that a forged
// subscription cannot make the server post into the school's own network.
#include "server/push/Address.h"

#include <gtest/gtest.h>

namespace sabora::test {
namespace {

using namespace server::push;

struct AddressCase {
    const char* ip;
    bool isPublic;
};

TEST(PushAddress, OnlyPublicAddressesPass) {
    const AddressCase cases[] = {
        {"127.0.0.1", false},
        {"127.255.0.9", false},
        {"10.1.2.3", false},
        {"172.16.0.1", false},
        {"172.31.255.255", false},
        {"172.32.0.1", true},
        {"192.168.1.20", false},
        {"169.254.169.254", false},
        {"100.64.0.1", false},
        {"100.127.255.254", false},
        {"100.128.0.1", true},
        {"0.0.0.0", false},
        {"::1", false},
        {"::", false},
        {"fe80::1", false},
        {"fc00::1", false},
        {"fd12:3456::1", false},
        {"::ffff:127.0.0.1", false},
        {"::ffff:10.0.0.1", false},
        {"::ffff:93.184.216.34", true},
        // Blocks no push service answers from: multicast, broadcast, reserved, benchmarking.
        {"224.0.0.1", false},
        {"239.255.255.250", false},
        {"255.255.255.255", false},
        {"240.0.0.1", false},
        {"198.18.0.1", false},
        {"198.19.255.255", false},
        {"198.20.0.1", true},
        {"192.0.0.8", false},
        {"192.0.2.1", false},
        {"223.255.255.254", true},
        {"fec0::1", false},
        {"ff02::1", false},
        {"2001:db8::1", false},
        {"100::1", false},
        {"64:ff9b:1::a", false},
        // IPv6 addresses that carry an IPv4 one lead where it does.
        {"::127.0.0.1", false},
        {"::8.8.8.8", true},
        {"64:ff9b::7f00:1", false},
        {"64:ff9b::808:808", true},
        {"2002:7f00:1::", false},
        {"2002:c0a8:101::1", false},
        {"2002:808:808::1", true},
        {"93.184.216.34", true},
        {"8.8.8.8", true},
        {"2606:4700::1111", true},
        {"not an address", false},
    };
    // Text that is no address at all must count as not public, so a parsing failure can never open
    // the way.
    for (const AddressCase& c : cases)
        EXPECT_EQ(isPublicAddress(c.ip), c.isPublic) << c.ip;
}

struct EndpointCase {
    const char* url;
    bool kept; // without local push services allowed
};

// Besides local addresses and other schemes, the refused URLs cover malformed ones: a user name
// before the host, port 99999 above the limit of 65535, a space in the host, a missing scheme, a
// trailing dot and an empty label between two dots.
TEST(PushAddress, EndpointsOfTheLocalNetworkOrWithoutHttpsAreRefused) {
    const EndpointCase cases[] = {
        {"https://127.0.0.1/push/1", false},
        {"https://10.0.0.8/push/1", false},
        {"https://172.16.4.4/push/1", false},
        {"https://192.168.0.10:8443/push/1", false},
        {"https://169.254.169.254/latest", false},
        {"https://100.64.1.1/push/1", false},
        {"https://[::1]/push/1", false},
        {"https://[fe80::1]/push/1", false},
        {"https://[fc00::5]/push/1", false},
        {"https://0.0.0.0/push/1", false},
        {"http://93.184.216.34/push/1", false},
        {"http://push.example.net/push/1", false},
        {"ftp://push.example.net/push/1", false},
        {"https://user@push.example.net/push/1", false},
        {"https://push.example.net:99999/push/1", false},
        {"https://push.exa mple.net/push/1", false},
        {"push.example.net/push/1", false},
        {"https://push.example.net./push/1", false},
        {"https://push..example.net/push/1", false},
        {"https://93.184.216.34/push/1", true},
        {"https://[2606:4700::1111]:443/push/1", true},
        {"https://push.example.net/push/1", true},
    };
    // checkEndpoint returns the reason for a refusal, so an empty string means the URL is kept.
    for (const EndpointCase& c : cases)
        EXPECT_EQ(checkEndpoint(c.url, false).empty(), c.kept) << c.url;
    // The flag lifts two rules at once here, since this URL has both plain http and a loopback
    // address.
    EXPECT_EQ(checkEndpoint("http://127.0.0.1:8080/push/1", true), "")
        << "a local push service for tests";
}

TEST(PushAddress, TheOriginNamesSchemeHostAndAPortOnlyWhenNotTheDefault) {
    // The host comes out in lower case, and path, query and fragment are dropped. Port 443
    // disappears because https implies it, while 8443 and 8080 stay; an IPv6 host keeps its
    // brackets, which separate its colons from the port's.
    const std::pair<const char*, const char*> cases[] = {
        {"https://Push.Example.NET/send/x", "https://push.example.net"},
        {"https://push.example.net:443/send/x", "https://push.example.net"},
        {"https://push.example.net:8443/send/x?y#z", "https://push.example.net:8443"},
        {"https://[2606:4700::1111]:8443/x", "https://[2606:4700::1111]:8443"},
        {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080"},
    };
    for (const auto& [url, origin] : cases) {
        std::string refusal;
        const std::optional<PushAddress> a = parsePushAddress(url, refusal);
        // ASSERT leaves the test here on a refused URL, so the empty optional is not dereferenced
        // below.
        ASSERT_TRUE(a) << url << ": " << refusal;
        EXPECT_EQ(a->origin(), origin) << url;
    }
}

TEST(PushAddress, ANameIsResolvedAndEveryAddressChecked) {
    std::string refusal;
    // Parsing accepts localhost although it leads to this machine; the refusal has to come from
    // resolveRoute, once the name has become addresses.
    const std::optional<PushAddress> local = parsePushAddress("https://localhost:9/x", refusal);
    ASSERT_TRUE(local);
    // A refused route carries no addresses, so a caller has nothing to connect to, and its refusal
    // text says why.
    const Route refused = resolveRoute(*local, false);
    EXPECT_TRUE(refused.addresses.empty());
    EXPECT_NE(refused.refusal, "");
    const Route allowed = resolveRoute(*local, true);
    EXPECT_NE(allowed.addresses, std::vector<std::string>{}) << allowed.failure;
    const std::optional<PushAddress> literal = parsePushAddress("https://93.184.216.34/x", refusal);
    ASSERT_TRUE(literal);
    // A literal address comes back as the route's single entry, in the same spelling.
    EXPECT_EQ(resolveRoute(*literal, false).addresses, std::vector<std::string>{"93.184.216.34"});
}

} // namespace
} // namespace sabora::test
