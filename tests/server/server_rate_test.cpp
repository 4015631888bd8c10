// Requests per client: the burst, the steady refill, clients kept apart, a
// clock stepping back, the bounded table and what a full one forgets, and the
// limit switched off.

#include <gtest/gtest.h>

#include <string>

#include "rate_limiter.h"
#include "scores_limits.h"

namespace {

TEST(ServerRate, BurstThenSteadyRefillPerClient) {
    zscores::RateLimiter limiter(60.0, 3.0, 100);  // one a second, three at once
    struct Call {
        const char* client;
        double at;
        bool allowed;
    };
    const Call calls[] = {
        {"10.0.0.1", 0.0, true},  {"10.0.0.1", 0.0, true},   {"10.0.0.1", 0.0, true},
        {"10.0.0.1", 0.0, false},  // burst spent
        {"10.0.0.2", 0.0, true},   // another client has its own bucket
        {"10.0.0.1", 0.5, false},  // half a token is not a request
        {"10.0.0.1", 1.0, true},  {"10.0.0.1", 1.0, false},
        {"10.0.0.1", 0.2, false},  // the clock stepped back: nothing refilled
        {"10.0.0.1", 100.0, true}, {"10.0.0.1", 100.0, true}, {"10.0.0.1", 100.0, true},
        {"10.0.0.1", 100.0, false},  // a long pause refills only up to the burst
    };
    for (const Call& c : calls) EXPECT_EQ(limiter.Allow(c.client, c.at), c.allowed) << c.client << " at " << c.at;
}

// A full table forgets a client whose bucket has refilled before any other,
// then the least recently seen one, and never more than it must: every
// client it keeps is still as spent as it was.
TEST(ServerRate, AFullTableForgetsRefilledThenLeastRecentClients) {
    zscores::RateLimiter limiter(60.0, 2.0, 3);  // one a second, two at once
    const auto spend = [&limiter](const std::string& client, double at) {
        while (limiter.Allow(client, at)) {
        }
    };
    spend("oldest", 0.0);
    EXPECT_TRUE(limiter.Allow("refilled", 0.1));  // one token short: full again at 1.1
    spend("spent", 0.2);
    // At 1.5 "refilled" is full and goes; "oldest" (1.5 of 2) is kept.
    EXPECT_TRUE(limiter.Allow("new", 1.5));
    EXPECT_EQ(limiter.TrackedClients(), 3u);
    EXPECT_TRUE(limiter.Allow("oldest", 1.5));
    EXPECT_FALSE(limiter.Allow("oldest", 1.5)) << "a forgotten client would have had its whole burst";
    // Now none has refilled: the least recently seen ("spent", at 0.2) goes
    // and the others keep their buckets.
    spend("new", 1.6);
    EXPECT_TRUE(limiter.Allow("newer", 1.7));
    EXPECT_EQ(limiter.TrackedClients(), 3u);
    EXPECT_FALSE(limiter.Allow("oldest", 1.8));
    EXPECT_FALSE(limiter.Allow("new", 1.8));
    EXPECT_TRUE(limiter.Allow("spent", 1.8));  // forgotten: a fresh bucket
    EXPECT_TRUE(limiter.Allow("spent", 1.8));
    EXPECT_EQ(limiter.TrackedClients(), 3u);
}

// The server's own table, with a client that keeps asking while more new
// clients than the table holds arrive within a second.
TEST(ServerRate, ALimitedClientStaysLimitedWhileNewClientsFlood) {
    zscores::RateLimiter limiter(zscores::kRatePerMinute, zscores::kRateBurst, zscores::kRateAddressesMax);
    constexpr int kNewClients = 10000;
    while (limiter.Allow("hot", 0.0)) {
    }
    int served = 0;
    for (int i = 0; i < kNewClients; ++i) {
        const double at = static_cast<double>(i) / kNewClients;
        EXPECT_TRUE(limiter.Allow("2001:db8:" + std::to_string(i) + "::/64", at)) << i;
        if (i % 20 == 0 && limiter.Allow("hot", at)) ++served;
        ASSERT_LE(limiter.TrackedClients(), zscores::kRateAddressesMax);
    }
    // Within its first second it has not earned a whole token back.
    EXPECT_EQ(served, 0);
}

TEST(ServerRate, ZeroRateLetsEverythingThrough) {
    zscores::RateLimiter limiter(0.0, 1.0, 1);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(limiter.Allow("same", 0.0));
    EXPECT_EQ(limiter.TrackedClients(), 0u);
}

}  // namespace
