#pragma once
// Rate limits: a bucket of tokens per key (an address, an account), refilled at a steady
// rate up to a burst. Kept in memory: a server behind a load balancer limits what reaches it.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

class RateLimit {
public:
    // perSecond tokens come back every second, up to burst.
    RateLimit(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
    // Takes a token for key; 0 when there was one, else the whole seconds until there is.
    int take(const std::string& key);
    // Same, at a given time (seconds on a steady clock), for tests.
    int takeAt(const std::string& key, double now);

private:
    struct Bucket {
        double tokens = 0, at = 0;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
    double lastSweep_ = 0;
};

} // namespace server
