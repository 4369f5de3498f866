// The games server's costs, on the committed solutions: a win verified (a worker process plays
// it, as the server does) for every level at 1280x720, one verifier at a time, so that the
// figure is the time of one core; and the leaderboard's reads with many players.
//   build-bench/bench/bench_server
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../tests/server/ServerProcess.h"
#include "server/Accounts.h"
#include "server/Sql.h"
#include "server/Tokens.h"
#include "server/Verifier.h"

namespace {

namespace fs = std::filesystem;
using server_test::readText;


double childCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// One level's win, verified again and again; the CPU time is the worker's.
void VerifyWin(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    char name[16];
    std::snprintf(name, sizeof name, "%03d.txt", level);
    server::VerifyJob job;
    job.level = level;
    job.script = readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name);
    // The worker's time (its copies' with it) is counted once it has ended: the verifier is
    // made and let go inside the measure.
    const double cpuBefore = childCpuSeconds();
    {
        server::Verifier verifier(VELLORA_SERVER_BIN, server::VerifierLimits{});
        for (auto _ : state) {
            const server::VerifyResult r = verifier.verify(job);
            if (r.verdict != host::Verdict::Won) state.SkipWithError(("not verified: " + r.reason).c_str());
        }
    }
    const double cpu = (childCpuSeconds() - cpuBefore) / static_cast<double>(state.iterations());
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["wins_per_core_s"] = cpu > 0 ? 1 / cpu : 0;
}
BENCHMARK(VerifyWin)->DenseRange(0, 67)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

// The leaderboard at a million players: the top 100 and the ranks around one player, read
// from the board's index and the counts per level, never a scan.
constexpr int kPlayers = 1000000;

struct Board {
    fs::path dir;
    std::unique_ptr<server::ConnectionPool> pool;
    std::unique_ptr<server::Accounts> accounts;
    std::vector<std::string> ids;
};
Board& board() {
    static Board b;
    if (b.accounts) return b;
    server::startCrypto();
    b.dir = fs::temp_directory_path() / ("vellora-bench-board-" + std::to_string(getpid()));
    fs::remove_all(b.dir);
    fs::create_directories(b.dir);
    const std::string file = (b.dir / "board.db").string();
    auto open = [file] { return server::openSqlite(file); };
    auto c = open();
    c->migrate();
    // One transaction for all of them: players spread over the levels as real ones would be,
    // most near the start.
    c->run(server::Stmt::Begin);
    std::vector<int64_t> counts(69, 0);
    for (int i = 0; i < kPlayers; ++i) {
        const int completed = static_cast<int>((static_cast<int64_t>(i) * 7919) % 69 * ((i % 3) == 0 ? 1 : 0));
        const std::string id = server::newAccountId();
        const int64_t at = 1000 + i;
        c->run(server::Stmt::InsertAccount, {id, (1000 - int64_t{0}) * 10'000'000'000 + at, at});
        if (completed > 0)
            c->run(server::Stmt::SetCompleted, {id, int64_t{completed}, (1000 - int64_t{completed}) * 10'000'000'000 + at});
        ++counts[static_cast<size_t>(completed)];
        if (i % 997 == 0) b.ids.push_back(id);
    }
    for (int l = 0; l < 69; ++l) c->run(server::Stmt::AddCount, {int64_t{l}, counts[static_cast<size_t>(l)]});
    c->run(server::Stmt::Commit);
    b.pool = std::make_unique<server::ConnectionPool>(open, 2);
    b.accounts = std::make_unique<server::Accounts>(*b.pool);
    return b;
}

void LeaderboardTop(benchmark::State& state) {
    Board& b = board();
    for (auto _ : state) benchmark::DoNotOptimize(b.accounts->top(100));
}
void LeaderboardAroundMe(benchmark::State& state) {
    Board& b = board();
    size_t i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(b.accounts->around(b.ids[i++ % b.ids.size()], 5));
}
BENCHMARK(LeaderboardTop)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p99", [](const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[static_cast<size_t>(0.99 * static_cast<double>(s.size() - 1))];
})->Repetitions(20);
BENCHMARK(LeaderboardAroundMe)->Unit(benchmark::kMicrosecond)->ComputeStatistics("p99", [](const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[static_cast<size_t>(0.99 * static_cast<double>(s.size() - 1))];
})->Repetitions(20);

} // namespace

BENCHMARK_MAIN();
