// The games server's costs, on the committed solutions: a win verified (a worker process plays
// it, as the server does) for every level at 1280x720, one verifier at a time, so that the
// figure is the time of one core; and the leaderboard's reads with a million players, each
// request timed, on SQLite and on PostgreSQL, and through the server's HTTP on SQLite.
//   build-bench/bench/bench_server
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../tests/server/PgCluster.h"
#include "../../tests/server/ServerProcess.h"
#include "server/Accounts.h"
#include "server/Sql.h"
#include "server/Tokens.h"
#include "server/Verifier.h"

namespace {

namespace fs = std::filesystem;
using server_test::readText;
using Clock = std::chrono::steady_clock;

// The CPU time so far of this process's children that are the verifier's worker
// and of the copies they have waited for, in seconds: a worker that runs on is measured
// without its start.
double workersCpuSeconds() {
    double total = 0;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    DIR* proc = opendir("/proc");
    while (dirent* e = proc ? readdir(proc) : nullptr) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
        const std::string stat = readText(fs::path("/proc") / e->d_name / "stat");
        const auto close = stat.rfind(')');
        // The kernel keeps a program's first 15 characters.
        if (close == std::string::npos || stat.find("(vellora-verifie)") == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state;
        long ppid = 0;
        rest >> state >> ppid;
        if (ppid != getpid()) continue;
        std::string skip;
        for (int i = 0; i < 9; ++i) rest >> skip; // pgrp to cmajflt
        double utime = 0, stime = 0, cutime = 0, cstime = 0;
        rest >> utime >> stime >> cutime >> cstime;
        total += (utime + stime + cutime + cstime) / tick;
    }
    if (proc) closedir(proc);
    return total;
}

server::VerifyJob jobFor(int level) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.txt", level);
    server::VerifyJob job;
    job.level = level;
    job.script = readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name);
    return job;
}

// One verifier for every benchmark, its worker started and warmed by a first win before any
// is measured: the server starts it once and plays thousands of wins on it.
server::Verifier& verifier() {
    static server::Verifier v(VELLORA_VERIFIER_BIN, server::VerifierLimits{1, 64});
    static const bool warm = v.verify(jobFor(0)).verdict == host::Verdict::Won;
    (void)warm;
    return v;
}

void report(benchmark::State& state, double cpu, double wins) {
    const double each = wins > 0 ? cpu / wins : 0;
    state.counters["cpu_ms"] = each * 1000;
    state.counters["wins_per_core_s"] = each > 0 ? 1 / each : 0;
}

// One level's win, verified again and again (the clock ticks in hundredths of a second:
// enough iterations that a level is measured to a few percent).
void VerifyWin(benchmark::State& state) {
    const server::VerifyJob job = jobFor(static_cast<int>(state.range(0)));
    server::Verifier& v = verifier();
    const double before = workersCpuSeconds();
    for (auto _ : state) {
        const server::VerifyResult r = v.verify(job);
        if (r.verdict != host::Verdict::Won) state.SkipWithError(("not verified: " + r.reason).c_str());
    }
    report(state, workersCpuSeconds() - before, static_cast<double>(state.iterations()));
}
BENCHMARK(VerifyWin)->DenseRange(0, 67)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(40);

// Every level's win once an iteration: the mean cost of a win over the 68 levels.
void VerifyEveryLevel(benchmark::State& state) {
    std::vector<server::VerifyJob> jobs;
    for (int level = 0; level < 68; ++level) jobs.push_back(jobFor(level));
    server::Verifier& v = verifier();
    const double before = workersCpuSeconds();
    for (auto _ : state)
        for (const auto& job : jobs)
            if (v.verify(job).verdict != host::Verdict::Won) state.SkipWithError("a committed solution was refused");
    report(state, workersCpuSeconds() - before, static_cast<double>(state.iterations() * jobs.size()));
}
BENCHMARK(VerifyEveryLevel)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The leaderboard at a million players: the top 100 and the ranks around one player, read
// from the board's index and the counts per level, never a scan.
constexpr int kPlayers = 1000000;

struct Board {
    fs::path dir;
    std::unique_ptr<server_test::PgCluster> cluster;
    std::string db;
    std::unique_ptr<server::ConnectionPool> pool;
    std::unique_ptr<server::Accounts> accounts;
    std::vector<std::string> ids;
    ~Board() {
        accounts.reset();
        pool.reset();
        cluster.reset();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
};

std::unique_ptr<server::Connection> openDb(const std::string& db) {
    return server::isPostgresUrl(db) ? server::openPostgres(db) : server::openSqlite(db);
}

Board& board(bool postgres) {
    static Board boards[2];
    Board& b = boards[postgres ? 1 : 0];
    if (b.accounts) return b;
    server::startCrypto();
    b.dir = fs::temp_directory_path() / ("vellora-bench-board-" + std::to_string(getpid()));
    fs::create_directories(b.dir);
    if (postgres) {
        b.cluster = std::make_unique<server_test::PgCluster>();
        if (!b.cluster->ok()) return b;
        b.db = b.cluster->freshDatabase();
    } else {
        b.db = (b.dir / "board.db").string();
        fs::remove(b.db);
    }
    auto c = openDb(b.db);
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
    const std::string db = b.db;
    b.pool = std::make_unique<server::ConnectionPool>([db] { return openDb(db); }, 2);
    b.accounts = std::make_unique<server::Accounts>(*b.pool);
    return b;
}

// Every request timed on its own: the percentiles of many, not of means.
template <class F>
void timeEach(benchmark::State& state, int requests, F&& request) {
    std::vector<double> us;
    us.reserve(static_cast<size_t>(requests));
    for (auto _ : state) {
        for (int i = 0; i < requests; ++i) {
            const auto start = Clock::now();
            request(i);
            us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        }
    }
    std::sort(us.begin(), us.end());
    auto at = [&](double q) { return us[static_cast<size_t>(q * static_cast<double>(us.size() - 1))]; };
    state.counters["p50_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = us.back();
    state.counters["requests"] = static_cast<double>(us.size());
}

void LeaderboardTop(benchmark::State& state) {
    Board& b = board(state.range(0) == 1);
    if (!b.accounts) return state.SkipWithError("the database did not start");
    timeEach(state, 5000, [&](int) { benchmark::DoNotOptimize(b.accounts->top(100)); });
}
void LeaderboardAroundMe(benchmark::State& state) {
    Board& b = board(state.range(0) == 1);
    if (!b.accounts) return state.SkipWithError("the database did not start");
    timeEach(state, 5000,
             [&](int i) { benchmark::DoNotOptimize(b.accounts->around(b.ids[static_cast<size_t>(i) % b.ids.size()], 5)); });
}
// range(0): 0 SQLite, 1 PostgreSQL.
BENCHMARK(LeaderboardTop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(LeaderboardAroundMe)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// A verified win kept: one transaction, committed (and on SQLite synced) before the answer.
// The time is the commit's wall time, most of it waiting for the disk; CPU is this
// process's (SQLite's own work; PostgreSQL's is in its server).
void RecordWin(benchmark::State& state) {
    Board& b = board(state.range(0) == 1);
    if (!b.accounts) return state.SkipWithError("the database did not start");
    const server::VerifiedWin proto{0, 1280, 720, 1, readText(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / "003.txt")};
    std::string id;
    int level = 68;
    for (auto _ : state) {
        if (level == 68) {
            state.PauseTiming();
            id = b.accounts->create(2000).id;
            level = 0;
            state.ResumeTiming();
        }
        server::VerifiedWin w = proto;
        w.level = level++;
        benchmark::DoNotOptimize(b.accounts->recordWin(id, w, 2000));
    }
}
BENCHMARK(RecordWin)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(2000);

// The same reads as a player's game makes them: HTTP on loopback to the server, on the SQLite
// file of a million players, each request on a connection of its own, its rate limit counted
// in the database.
void LeaderboardOverHttp(benchmark::State& state) {
    Board& b = board(false);
    if (!b.accounts) return state.SkipWithError("the database did not start");
    server_test::ServerProcess s({"--db", b.db, "--address-rate", "1000000"});
    if (!s.ok()) return state.SkipWithError("the server did not start");
    const server_test::HttpReply made = server_test::call(s.port(), "POST", "/v1/accounts");
    const auto at = made.body.find("\"token\":\"");
    if (made.status != 201 || at == std::string::npos) return state.SkipWithError("no account");
    const std::string token = made.body.substr(at + 9, 43);
    const std::string path = state.range(0) == 0 ? "/v1/leaderboards/levels-completed"
                                                 : "/v1/leaderboards/levels-completed?around=me";
    std::string failed;
    timeEach(state, 3000, [&](int) {
        const server_test::HttpReply r = server_test::call(s.port(), "GET", path, token);
        if (r.status != 200 && failed.empty()) failed = "a read was answered " + std::to_string(r.status) + ": " + r.body;
    });
    if (!failed.empty()) state.SkipWithError(failed.c_str());
}
// range(0): 0 the top 100, 1 around the player.
BENCHMARK(LeaderboardOverHttp)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
