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
    // One request for key at nowUs (microseconds since the epoch), for a limit that refills one
    // token every intervalUs and allows a burst worth toleranceUs more: 0 when it is allowed
    // (and counted), else the microseconds until it would be.
    virtual int64_t take(const std::string& key, int64_t nowUs, int64_t intervalUs, int64_t toleranceUs) = 0;
};

// In this process alone (tests, a single server).
class MemoryRateStore : public RateStore {
public:
    int64_t take(const std::string& key, int64_t nowUs, int64_t intervalUs, int64_t toleranceUs) override;

private:
    std::mutex mutex_;
    std::unordered_map<std::string, int64_t> full_; // when each key's bucket is full again
    int64_t lastSweep_ = 0;
};

// A request is first counted in this process: one that this server alone has seen too many
// of is over the limit whatever the others saw, and is refused without asking the store.
// The rest are counted in the store, which every server shares.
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
    int64_t intervalUs_, toleranceUs_;
    RateStore& store_;
    MemoryRateStore here_;
};

} // namespace server
