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
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/LaunchGame.h"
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

// One game for the whole program.
void launchGame() {
    static std::unique_ptr<engine::Application> app;
    if (app) return;
    game::LaunchOptions options;
    options.level = 0;
    app = bench::launchGame(1280, 720, options);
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
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / 60.0, benchmark::Counter::kIsRate);
}

struct Tap {
    unsigned long frame;
    bool down;
};

std::vector<Tap> replayTaps(int index) {
    char name[16];
    std::snprintf(name, sizeof name, "%03d.txt", index);
    std::ifstream in(fs::path(VELLORA_SOURCE_DIR) / "tests" / "replays" / name);
    std::vector<Tap> taps;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        unsigned long frame = 0;
        std::string kind;
        if (line.empty() || line[0] == '#' || !(words >> frame >> kind)) continue;
        taps.push_back({frame, kind == "down"});
    }
    return taps;
}

// The level played from its start to its completion by its replay: the frames with shots in
// flight, dust and strikes, which cost more than a level left alone.
void BM_ReplayFrames(benchmark::State& state) {
    launchGame();
    auto* director = engine::Director::getInstance();
    auto* events = director->getEventDispatcher();
    const std::vector<Tap> taps = replayTaps(static_cast<int>(state.range(0)));
    const unsigned long frames = taps.empty() ? 0 : taps.back().frame + 60;
    const engine::Vec2 centre(640, 360);
    for (auto _ : state) {
        game::GameDirector::getInstance()->loadLevel(static_cast<int>(state.range(0)));
        director->mainLoop(false); // the new scene takes the stage
        size_t next = 0;
        for (unsigned long f = 0; f < frames; ++f) {
            for (; next < taps.size() && taps[next].frame == f; ++next) {
                if (taps[next].down)
                    events->touchBegan(0, centre, 0, 0);
                else
                    events->touchEnded(0, centre);
            }
            director->mainLoop(false);
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (frames + 1)), benchmark::Counter::kIsRate);
    state.counters["x realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations() * (frames + 1)) / 60.0, benchmark::Counter::kIsRate);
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
        benchmark::RegisterBenchmark("BM_ReplayFrames", BM_ReplayFrames)->Arg(index)->MinTime(1.0);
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
