/*
 * Works out a CPU count from two sources and takes the smaller: the CPUs the scheduler lets this
 * process run on, and the CPU time its control groups grant. usableCpus is the entry point; it
 * calls groupLimit, which turns each quota it finds into a count through cpusOfQuota. A source
 * that can't be read sets no limit.
 */
#include "host/Cpus.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace host {

namespace fs = std::filesystem;

std::optional<unsigned> cpusOfQuota(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return std::nullopt;
    // Rounds up in whole numbers: 150000 of 100000 gives 249999 / 100000 = 2.
    return static_cast<unsigned>(std::max(1LL, (quota + period - 1) / period));
}

std::optional<unsigned> cpusOfQuota(const std::string& cpuMax) {
    std::istringstream in(cpuMax);
    std::string quota;
    long long period = 0;
    if (!(in >> quota >> period) || quota == "max") return std::nullopt;
    long long q = 0;
    std::istringstream number(quota);
    // The whole word must be a number: "7x" leaves text behind and counts as no limit.
    if (!(number >> q) || !number.eof()) return std::nullopt;
    return cpusOfQuota(q, period);
}

namespace {
std::string firstLine(const fs::path& file) {
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// The tightest quota of this process's control group and those above it.
std::optional<unsigned> groupLimit() {
    std::ifstream self("/proc/self/cgroup");
    std::optional<unsigned> limit;
    auto keep = [&](std::optional<unsigned> cpus) {
        if (cpus) limit = limit ? std::min(*limit, *cpus) : *cpus;
    };
    for (std::string line; std::getline(self, line);) {
        // "0::/path" (v2), or "N:cpu,cpuacct:/path" (v1)
        const size_t a = line.find(':'), b = line.find(':', a + 1);
        if (a == std::string::npos || b == std::string::npos) continue;
        const std::string controllers = line.substr(a + 1, b - a - 1);
        // The leading slash has to go, because joining an absolute path to root would discard
        // root.
        fs::path group = fs::path(line.substr(b + 1)).relative_path();
        const bool v2 = controllers.empty();
        std::string v1Cpu;
        if (!v2) {
            std::istringstream names(controllers);
            for (std::string name; std::getline(names, name, ',');)
                if (name == "cpu") v1Cpu = controllers;
            if (v1Cpu.empty()) continue;
        }
        const fs::path root = v2 ? fs::path("/sys/fs/cgroup") : fs::path("/sys/fs/cgroup") / v1Cpu;
        // Climbs from the group to the mount itself, since a parent's quota binds its children
        // too: "a/b", then "a", then the empty path, which is still read before the loop ends.
        for (fs::path at = group;; at = at.parent_path()) {
            if (v2) {
                keep(cpusOfQuota(firstLine(root / at / "cpu.max")));
            } else {
                const std::string quota = firstLine(root / at / "cpu.cfs_quota_us");
                const std::string period = firstLine(root / at / "cpu.cfs_period_us");
                if (!quota.empty() && !period.empty()) {
                    // stoll throws on text that is no number; that level is then skipped and the
                    // climb goes on.
                    try {
                        keep(cpusOfQuota(std::stoll(quota), std::stoll(period)));
                    } catch (const std::exception&) {
                    }
                }
            }
            if (at.empty()) break;
        }
    }
    return limit;
}
} // namespace

unsigned usableCpus() {
    unsigned cpus = 0;
#ifndef __EMSCRIPTEN__ // WebAssembly's processes have no affinity (nor control groups)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) cpus = static_cast<unsigned>(CPU_COUNT(&set));
#endif
    // Still 0 when the affinity call failed or was not compiled in.
    if (cpus == 0) {
        const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
        cpus = online > 0 ? static_cast<unsigned>(online) : 1;
    }
    if (const auto limit = groupLimit()) cpus = std::min(cpus, *limit);
    return std::max(1u, cpus);
}

} // namespace host
