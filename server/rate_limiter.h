// Requests per client (see ClientKey): a token bucket for each, refilled at a
// steady rate up to a burst. Time is passed in, so it never reads a clock and
// tests can drive it exactly; the table of clients is bounded.
#pragma once

#include <cstddef>
#include <list>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace zscores {

class RateLimiter {
public:
    // perMinute of 0 or less lets every request through.
    RateLimiter(double perMinute, double burst, size_t maxClients);

    // True when `client` may make one more request at `nowSec` (seconds on
    // a monotonic clock), and takes a token; false when it must wait.
    bool Allow(const std::string& client, double nowSec);

    size_t TrackedClients();

private:
    struct Bucket {
        std::string client;
        double tokens;
        double last;  // when the client last asked, granted or not
    };
    using Recent = std::list<Bucket>;

    bool Refilled(const Bucket& b, double nowSec) const;
    void MakeRoom(double nowSec);

    double perSecond_;
    double burst_;
    size_t maxClients_;
    std::mutex mutex_;
    Recent recent_;  // the most recently seen first
    // Keys are views of the clients' names in recent_, whose nodes never move.
    std::unordered_map<std::string_view, Recent::iterator> index_;
    double nextSweep_;
};

}  // namespace zscores
