// Clients as the limits count them: an IPv4 address (plain or IPv4-mapped) as
// itself, an IPv6 address by its /64.

#include <gtest/gtest.h>

#include "trusted_proxies.h"

namespace {

TEST(ServerClient, IsTheIpv4AddressOrTheIpv6Slash64) {
    struct Case {
        const char* address;
        const char* client;
    };
    const Case cases[] = {
        {"192.0.2.7", "192.0.2.7"},
        {"::ffff:192.0.2.7", "192.0.2.7"},
        {"::FFFF:C000:207", "192.0.2.7"},
        {"::ffff:127.0.0.1", "127.0.0.1"},  // not the /64 of ::1
        // One /64 however it is spelled, and whatever its lower half.
        {"2001:db8:1:2::5", "2001:db8:1:2::/64"},
        {"2001:0DB8:0001:0002:0000:0000:0000:0005", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff:ffff:ffff:ffff", "2001:db8:1:2::/64"},
        {"2001:db8:1:2::192.0.2.7", "2001:db8:1:2::/64"},
        // Its neighbours are others.
        {"2001:db8:1:3::5", "2001:db8:1:3::/64"},
        {"2001:db8:1:1:ffff:ffff:ffff:ffff", "2001:db8:1:1::/64"},
        {"2001:db8::1", "2001:db8::/64"},
        {"2001:db8:0:0:1::1", "2001:db8::/64"},
        {"::1", "::/64"},
        // A link-local peer, with the zone the listener gives it, is its own.
        {"fe80::1%2", "fe80::1%2"},
    };
    for (const Case& c : cases) EXPECT_EQ(zscores::ClientKey(c.address), c.client) << c.address;
}

}  // namespace
