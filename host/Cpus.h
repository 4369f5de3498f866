#pragma once
// How many CPUs this process may keep busy: the ones it may run on (taskset, a container's
// cpuset) and no more than its control group's CPU time allows (a container's --cpus).
#include <optional>
#include <string>

namespace host {

unsigned usableCpus();

// The CPUs a control group's quota is worth, from cgroup v2's cpu.max ("700000 100000", or
// "max 100000" for none) or cgroup v1's quota and period (-1 for none); rounded up, at least 1.
std::optional<unsigned> cpusOfQuota(const std::string& cpuMax);
std::optional<unsigned> cpusOfQuota(long long quota, long long period);

} // namespace host
