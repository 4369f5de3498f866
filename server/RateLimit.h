#pragma once
// Rate limits: for each key (an address, an account) a steady rate with a burst, as a bucket
// of tokens refilled at the rate up to the burst would allow. What a key has used is kept in
// one number, the time its bucket will be full again (the "theoretical arrival time" of the
// generic cell rate algorithm), so that a store can keep it in one row and move it on in one
// statement: in the database, every server behind a load balancer counts against the same
// limit.
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace server {

// Where the keys' times are kept.
class RateStore {
public:
    virtual ~RateStore() = default;
    // One request for key at nowMs (milliseconds since the epoch), for a limit that refills one
    // token every intervalMs and allows a burst worth toleranceMs more: 0 when it is allowed
    // (and counted), else the milliseconds until it would be.
    virtual int64_t take(const std::string& key, int64_t nowMs, int64_t intervalMs, int64_t toleranceMs) = 0;
};

// In this process alone (tests, a single server).
class MemoryRateStore : public RateStore {
public:
    int64_t take(const std::string& key, int64_t nowMs, int64_t intervalMs, int64_t toleranceMs) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, int64_t> full_; // when each key's bucket is full again
    int64_t lastSweep_ = 0;
};

class RateLimit {
public:
    // perSecond tokens come back every second, up to burst; keys are kept under prefix, so that
    // limits sharing a store do not share keys.
    RateLimit(std::string prefix, double perSecond, double burst, RateStore& store);
    // Takes a token for key; 0 when there was one, else the whole seconds until there is.
    // Throws what the store throws (a database that does not answer).
    int take(const std::string& key);
    // Same, at a given time (seconds since the epoch), for tests.
    int takeAt(const std::string& key, double now);

private:
    std::string prefix_;
    int64_t intervalMs_, toleranceMs_;
    RateStore& store_;
};

} // namespace server
