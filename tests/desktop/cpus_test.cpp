// How many levels the solver runs side by side: one a CPU this process may use. Under taskset
// or a container's CPU limit it started one per CPU of the machine (15 on 7).
#include <gtest/gtest.h>

#include <sched.h>

#include <optional>
#include <string>

#include "host/Cpus.h"

namespace {

using host::cpusOfQuota;

TEST(CpusTest, AControlGroupsQuotaIsWorthItsCpusRoundedUp) {
    struct Case {
        const char* cpuMax;
        std::optional<unsigned> cpus;
    };
    const Case cases[] = {
        {"max 100000", std::nullopt}, {"700000 100000", 7u}, {"150000 100000", 2u}, {"1000 100000", 1u},
        {"", std::nullopt},           {"max", std::nullopt}, {"12x 100000", std::nullopt}, {"100000 0", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cpuMax);
        EXPECT_EQ(cpusOfQuota(c.cpuMax), c.cpus);
    }
    EXPECT_EQ(cpusOfQuota(-1, 100000), std::nullopt); // cgroup v1: no quota
    EXPECT_EQ(cpusOfQuota(250000, 100000), 3u);
}

TEST(CpusTest, OnlyTheCpusThisProcessMayRunOnAreCounted) {
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(host::usableCpus(), 1u);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_LE(host::usableCpus(), static_cast<unsigned>(CPU_COUNT(&all)));
    EXPECT_GE(host::usableCpus(), 1u);
}

} // namespace
