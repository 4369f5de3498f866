// The speed of the game itself, as the level solver sees it: frames a second of each level's
// simulation headless without drawing (the goal: 300 times real time, 18,000 frames a second,
// on one core), and the time `vellora --solve` takes per level. The levels timed are those
// with a replay under tests/replays/.
//   cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DVELLORA_BENCH=ON
//   cmake --build build-bench -j8 --target bench_sim && taskset -c 0 build-bench/bench/bench_sim
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"
#include "game/GameEntry.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/gameplay/Level.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace fs = std::filesystem;

namespace {

std::vector<int> levelsWithReplays() {
    std::vector<int> out;
    for (const auto& e : fs::directory_iterator(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays")) {
        const std::string stem = e.path().stem().string();
        if (e.path().extension() == ".txt" && stem.size() == 3 && stem.find_first_not_of("0123456789") == stem.npos)
            out.push_back(std::stoi(stem));
    }
    std::sort(out.begin(), out.end());
    return out;
}

size_t countNodes(const engine::Node* node) {
    size_t n = 1;
    for (const auto& child : node->getChildren()) n += countNodes(child.get());
    return n;
}

// One game for the whole program, launched as the headless host launches it, on a data
// folder of its own.
void launchGame() {
    static std::unique_ptr<engine::Application> app;
    if (app) return;
    engine::Random::seed(1);
    auto* director = engine::Director::getInstance();
    director->setFrameSize({1280, 720});
    director->createView("Vellora");
    engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
    std::string dir = (fs::temp_directory_path() / "vellora-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) std::abort();
    engine::KeyValueStore::getInstance()->open(dir);
    director->addEndOfFrameHook([] { engine::KeyValueStore::getInstance()->flush(); });
    services::Analytics::install(services::makeRecordingAnalytics());
    services::GamesService::install(services::makeLocalGamesService(""));
    game::LaunchOptions options;
    options.level = 0;
    app = game::createApplication(options);
    if (!app || !app->applicationDidFinishLaunching()) std::abort();
}

void BM_LevelFrames(benchmark::State& state) {
    launchGame();
    auto* director = engine::Director::getInstance();
    game::GameDirector::getInstance()->loadLevel(static_cast<int>(state.range(0)));
    // Past the fade-in, so the frames timed are the level at play.
    for (int i = 0; i < 180; ++i) director->mainLoop(false);
    game::Level* level = game::Level::getCurrent();
    if (!level || level->getPlayers().empty()) {
        state.SkipWithError("the level is not at play");
        return;
    }
    state.counters["nodes"] = static_cast<double>(countNodes(director->getRunningScene()));
    for (auto _ : state) director->mainLoop(false);
    state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

void BM_SolveLevel(benchmark::State& state) {
    const std::string index = std::to_string(state.range(0));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(VELLORA_BIN, VELLORA_BIN, "--solve", index.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) state.SkipWithError("the level was not solved");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

} // namespace

int main(int argc, char** argv) {
    for (int index : levelsWithReplays()) {
        benchmark::RegisterBenchmark("BM_LevelFrames", BM_LevelFrames)
            ->Arg(index)
            ->MinTime(1.0);
        benchmark::RegisterBenchmark("BM_SolveLevel", BM_SolveLevel)
            ->Arg(index)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
