// Token buckets per client. A full table first forgets the clients whose
// bucket has refilled (they lose nothing by it), then the least recently seen
// one, one at a time: a client that keeps asking stays at the front and keeps
// its spent bucket however many new clients arrive.

#include "rate_limiter.h"

#include <algorithm>
#include <limits>

namespace zscores {

namespace {

// Refilled buckets are looked for over the whole table at most this often,
// so a flood of new clients costs one pass a second, not one a request.
constexpr double kSweepIntervalSec = 1.0;

}  // namespace

RateLimiter::RateLimiter(double perMinute, double burst, size_t maxClients)
    : perSecond_(perMinute / 60.0),
      burst_(std::max(1.0, burst)),
      maxClients_(std::max<size_t>(1, maxClients)),
      nextSweep_(-std::numeric_limits<double>::infinity()) {}

bool RateLimiter::Refilled(const Bucket& b, double nowSec) const {
    return b.tokens + std::max(0.0, nowSec - b.last) * perSecond_ >= burst_;
}

void RateLimiter::MakeRoom(double nowSec) {
    // A clock that stepped back does not put the next pass off.
    if (nowSec >= nextSweep_ || nowSec < nextSweep_ - kSweepIntervalSec) {
        nextSweep_ = nowSec + kSweepIntervalSec;
        for (auto it = recent_.begin(); it != recent_.end();) {
            if (!Refilled(*it, nowSec)) {
                ++it;
                continue;
            }
            index_.erase(it->client);
            it = recent_.erase(it);
        }
    }
    if (recent_.size() < maxClients_) return;
    index_.erase(recent_.back().client);
    recent_.pop_back();
}

bool RateLimiter::Allow(const std::string& client, double nowSec) {
    if (perSecond_ <= 0.0) return true;
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = index_.find(client);
    if (found == index_.end()) {
        if (recent_.size() >= maxClients_) MakeRoom(nowSec);
        recent_.push_front(Bucket{client, burst_, nowSec});
        found = index_.emplace(recent_.front().client, recent_.begin()).first;
    } else {
        recent_.splice(recent_.begin(), recent_, found->second);
    }
    Bucket& b = *found->second;
    // A clock that stepped back refills nothing rather than draining.
    const double elapsed = std::max(0.0, nowSec - b.last);
    b.tokens = std::min(burst_, b.tokens + elapsed * perSecond_);
    b.last = std::max(b.last, nowSec);
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

size_t RateLimiter::TrackedClients() {
    std::lock_guard<std::mutex> lock(mutex_);
    return recent_.size();
}

}  // namespace zscores
