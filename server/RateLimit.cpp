#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace server {

int64_t MemoryRateStore::take(const std::string& key, int64_t nowMs, int64_t intervalMs, int64_t toleranceMs) {
    std::lock_guard lock(mutex_);
    // Buckets full again say nothing: they are dropped now and then, so a crowd of addresses
    // that each came once costs no memory for long.
    if (nowMs - lastSweep_ > 60'000) {
        for (auto it = full_.begin(); it != full_.end();) it = it->second <= nowMs ? full_.erase(it) : std::next(it);
        lastSweep_ = nowMs;
    }
    const auto it = full_.find(key);
    const int64_t full = it == full_.end() ? nowMs : std::max(it->second, nowMs);
    if (full - nowMs > toleranceMs) return full - nowMs - toleranceMs;
    full_[key] = full + intervalMs;
    return 0;
}

RateLimit::RateLimit(std::string prefix, double perSecond, double burst, RateStore& store)
    : prefix_(std::move(prefix)), intervalMs_(std::max<int64_t>(1, std::llround(1000 / perSecond))),
      toleranceMs_(std::llround((std::max(1.0, burst) - 1) * 1000 / perSecond)), store_(store) {}

int RateLimit::take(const std::string& key) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return takeAt(key, std::chrono::duration<double>(now).count());
}

int RateLimit::takeAt(const std::string& key, double now) {
    const int64_t wait = store_.take(prefix_ + key, std::llround(now * 1000), intervalMs_, toleranceMs_);
    return wait <= 0 ? 0 : static_cast<int>(std::max<int64_t>(1, (wait + 999) / 1000));
}

} // namespace server
