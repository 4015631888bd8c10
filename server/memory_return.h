// When zindle-scores gives the heap's freed memory back to the system: once a
// burst of connections has ended. Bookkeeping of open-connection counts only;
// it never frees anything itself, and is asked on a timer, never per request.
#pragma once

#include <algorithm>
#include <cstddef>

namespace zscores {

// The allocator keeps what a burst's connections freed for later, scattered
// between what is still in use, so the process would stay as large as the
// burst made it. Trimming costs a walk over the heap and the pages' faults
// when they are used again, so it is done only when a burst of at least
// `burstMin` connections has fallen to half or less, not while the load holds.
class MemoryReturn {
public:
    explicit MemoryReturn(size_t burstMin) : burstMin_(burstMin) {}

    // `open` connections are open now, one just admitted among them.
    void Opened(size_t open) { peak_ = std::max(peak_, open); }

    // Whether to trim now, with `open` connections open; each true starts
    // the count of the next burst from `open`.
    bool TimeToTrim(size_t open) {
        peak_ = std::max(peak_, open);
        if (peak_ < burstMin_ || open > peak_ / 2) return false;
        peak_ = open;
        return true;
    }

private:
    size_t burstMin_;
    size_t peak_ = 0;  // the most open at once since the last trim
};

}  // namespace zscores
