/*
 * Each request pushes its key's full time one interval later, unless that time already lies
 * further ahead than the tolerance. RateLimit turns rate and burst into those two numbers, asks
 * its own store first, and rounds the wait up to whole seconds.
 */
#include "server/RateLimit.h"

#include <algorithm>
#include <cmath>

namespace server {

int64_t MemoryRateStore::take(const std::string& key, int64_t nowUs, int64_t intervalUs, int64_t toleranceUs) {
    std::lock_guard lock(mutex_);
    // Buckets full again say nothing: they are dropped now and then, so a crowd of addresses
    // that each came once costs no memory for long.
    if (nowUs - lastSweep_ > 60'000'000) {
        for (auto it = full_.begin(); it != full_.end();) it = it->second <= nowUs ? full_.erase(it) : std::next(it);
        lastSweep_ = nowUs;
    }
    const auto it = full_.find(key);
    const int64_t full = it == full_.end() ? nowUs : std::max(it->second, nowUs);
    // A refusal leaves full_ unchanged, so retrying does not lengthen the wait. With 2 per second
    // and burst 3, the interval is 500,000 and the tolerance 1,000,000: three requests at once
    // pass and the fourth waits 500,000, which takeAt() turns into 1 second.
    if (full - nowUs > toleranceUs) return full - nowUs - toleranceUs;
    full_[key] = full + intervalUs;
    return 0;
}

RateLimit::RateLimit(std::string prefix, double perSecond, double burst, RateStore& store)
    : prefix_(std::move(prefix)), intervalUs_(std::max<int64_t>(1, std::llround(1e6 / perSecond))),
      toleranceUs_(std::llround((std::max(1.0, burst) - 1) * 1e6 / perSecond)), store_(store) {}

int RateLimit::take(const std::string& key) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return takeAt(key, std::chrono::duration<double>(now).count());
}

int RateLimit::takeAt(const std::string& key, double now) {
    const int64_t at = std::llround(now * 1e6);
    int64_t wait = here_.take(key, at, intervalUs_, toleranceUs_);
    if (wait <= 0 && &store_ != &here_) wait = store_.take(prefix_ + key, at, intervalUs_, toleranceUs_);
    return wait <= 0 ? 0 : static_cast<int>(std::max<int64_t>(1, (wait + 999'999) / 1'000'000));
}

} // namespace server
