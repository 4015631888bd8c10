// Connection caps of zindle-scores. A client leaves the table when its last
// connection closes, so the table is never larger than the connections open.

#include "connection_counter.h"

#include <algorithm>

namespace zscores {

ConnectionCounter::ConnectionCounter(size_t perClientMax, size_t totalMax)
    : perClientMax_(std::max<size_t>(1, perClientMax)), totalMax_(std::max<size_t>(1, totalMax)) {}

ConnectionCounter::Verdict ConnectionCounter::Admit(const std::string& client, bool perClientCap) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (open_ >= totalMax_) return Verdict::ServerFull;
    size_t& mine = perClient_[client];
    if (perClientCap && mine >= perClientMax_) return Verdict::AddressFull;
    ++mine;
    ++open_;
    return Verdict::Admitted;
}

void ConnectionCounter::Release(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = perClient_.find(client);
    if (it == perClient_.end() || it->second == 0) return;
    if (--it->second == 0) perClient_.erase(it);
    if (open_ > 0) --open_;
}

size_t ConnectionCounter::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    return open_;
}

size_t ConnectionCounter::OpenFrom(const std::string& client) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = perClient_.find(client);
    return it == perClient_.end() ? 0 : it->second;
}

}  // namespace zscores
