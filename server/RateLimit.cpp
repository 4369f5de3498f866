#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace server {

int RateLimit::take(const std::string& key) {
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    return takeAt(key, now);
}

int RateLimit::takeAt(const std::string& key, double now) {
    std::lock_guard lock(mutex_);
    // Full buckets say nothing: they are dropped now and then, so a crowd of addresses that
    // each came once costs no memory for long.
    if (now - lastSweep_ > 60) {
        for (auto it = buckets_.begin(); it != buckets_.end();)
            it = it->second.tokens + (now - it->second.at) * perSecond_ >= burst_ ? buckets_.erase(it) : std::next(it);
        lastSweep_ = now;
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    if (!fresh) {
        b.tokens = std::min(burst_, b.tokens + (now - b.at) * perSecond_);
        b.at = now;
    }
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

} // namespace server
