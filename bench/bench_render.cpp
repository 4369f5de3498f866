// The cost of a frame of 5,000 rotated, tinted sprites sharing one 64 × 64 texture, each
// turning forever: the action update, the visit into quads, the software render at
// 1280 × 720 through the engine's backend, and the same quads drawn by SDL directly in one
// call. At the end the render's cost is printed beside SDL's own.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/SdlBackend.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

using namespace engine;

namespace {

// Google Benchmark cases time one shared scene stage by stage, then set the engine's software
// renderer beside plain SDL. The scene and its draw list are built once, on first use. The update
// case advances the director's actions, the visit case refills the list from them, and both render
// cases draw the list as it was last filled, so they get the same quads as long as no visit comes
// between. The reporter notes seconds per iteration while the table prints, and main reads two of
// them back for the closing ratio.
constexpr int kSprites = 5000;
constexpr int kWidth = 1280, kHeight = 720;

// A soft disc, so blending does real work.
Ref<Texture> discTexture() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
            const float d = std::sqrt(dx * dx + dy * dy) / 32.0f;
            uint8_t* p = px + y * s->pitch + x * 4;
            p[0] = p[1] = p[2] = 255;
            // Alpha falls linearly to zero at 32 pixels from the centre. The four middle pixels,
            // 0.71 away, get 249; a corner, 44.5 away, has d = 1.39 and is cut to 0, since a
            // negative value must not be cast to a byte.
            p[3] = static_cast<uint8_t>(d >= 1 ? 0 : (1 - d) * 255);
        }
    }
    return Texture::createWithSurface(s, "disc");
}

struct World {
    Ref<Scene> scene;
    Ref<Texture> texture;
    Renderer list;
    World() {
        setLogQuiet(true);
        Director::resetInstance();
        Director* d = Director::getInstance();
        d->setFrameSize(Size(kWidth, kHeight));
        scene = Scene::create();
        texture = discTexture();
        // The fixed seed repeats the same layout from run to run, which keeps timings comparable.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> ux(0, kWidth), uy(0, kHeight), ua(0, 360);
        std::uniform_int_distribution<int> uc(64, 255);
        for (int i = 0; i < kSprites; ++i) {
            Ref<Sprite> s = Sprite::createWithTexture(texture);
            s->setPosition(ux(rng), uy(rng));
            s->setRotation(ua(rng));
            s->setColor(Color3B(static_cast<uint8_t>(uc(rng)), static_cast<uint8_t>(uc(rng)),
                                static_cast<uint8_t>(uc(rng))));
            s->runAction(RepeatForever::create(RotateBy::create(1.0f, 90.0f)));
            scene->addChild(s);
        }
        d->runWithScene(scene);
        d->mainLoop(false); // the scene enters; its actions start
        // Fills the list now, so a render case has quads even when a filter leaves the visit case
        // out.
        visit();
    }
    void visit() {
        list.begin(Size(kWidth, kHeight));
        scene->visit(list, AffineTransform::identity(), false);
    }
};

World& world() {
    // The library may call a benchmark several times while it settles the iteration count; the
    // static keeps the 5,000 sprites from being rebuilt each time.
    static World w;
    return w;
}

void BM_ActionUpdate(benchmark::State& state) {
    // Called before the action manager is fetched, because the first call resets the director.
    World& w = world();
    ActionManager* am = Director::getInstance()->getActionManager();
    for (auto _ : state) am->update(1.0f / 60.0f);
    (void)w;
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_VisitIntoQuads(benchmark::State& state) {
    World& w = world();
    ActionManager* am = Director::getInstance()->getActionManager();
    for (auto _ : state) {
        // The update is kept out of the timing, yet must run each time: it turns every sprite by
        // 90 / 60 = 1.5 degrees.
        state.PauseTiming();
        am->update(1.0f / 60.0f); // every sprite turned: every transform is dirty
        state.ResumeTiming();
        w.visit();
        benchmark::DoNotOptimize(w.list.quads().data());
    }
    state.SetItemsProcessed(state.iterations() * kSprites);
}

void BM_EngineSoftwareRender(benchmark::State& state) {
    World& w = world();
    auto backend = SdlBackend::createSoftware(kWidth, kHeight);
    backend->draw(w.list, Color3B(30, 35, 45)); // uploads the texture once
    for (auto _ : state) backend->draw(w.list, Color3B(30, 35, 45));
    state.counters["calls"] = backend->lastGeometryCalls();
}

void BM_SdlDirectRender(benchmark::State& state) {
    World& w = world();
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    SDL_Texture* tex = SDL_CreateTextureFromSurface(r, w.texture->getSurface());
    SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    std::vector<SDL_Vertex> verts;
    std::vector<int> idx;
    for (const Quad& q : w.list.quads()) {
        const int b = static_cast<int>(verts.size());
        // The list's y runs upwards and SDL's downwards, so y = 700 becomes 20.
        for (const Vertex& v : q.v)
            verts.push_back({{v.x, kHeight - v.y}, {v.color.r, v.color.g, v.color.b, v.color.a}, {v.u, v.v}});
        // Two triangles share the diagonal 0-2; the second quad, with b = 4, gives 4, 5, 6, 4, 6,
        // 7.
        for (int k : {0, 1, 2, 0, 2, 3}) idx.push_back(b + k);
    }
    for (auto _ : state) {
        SDL_SetRenderDrawColor(r, 30, 35, 45, 255);
        SDL_RenderClear(r);
        SDL_RenderGeometry(r, tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                           static_cast<int>(idx.size()));
        // SDL queues render commands; without the flush the loop could time the queueing and not
        // the drawing.
        SDL_RenderFlush(r);
    }
    // This also frees tex, and comes before the surface it draws into is freed.
    SDL_DestroyRenderer(r);
    SDL_FreeSurface(surface);
}

BENCHMARK(BM_ActionUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_VisitIntoQuads)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EngineSoftwareRender)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_SdlDirectRender)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Keeps each benchmark's time per iteration for the ratio at the end.
class RecordingReporter : public benchmark::ConsoleReporter {
public:
    explicit RecordingReporter(OutputOptions opts) : ConsoleReporter(opts) {}
    std::map<std::string, double> seconds;
    // Matches by prefix because the library appends settings such as the minimum time to the name.
    // Gives 0 if the case did not run.
    double find(const std::string& prefix) const {
        for (const auto& [name, s] : seconds)
            if (name.rfind(prefix, 0) == 0) return s;
        return 0;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        // Skips aggregates such as means. The accumulated time is in seconds whatever unit the
        // table shows: 3.2 s over 400 iterations is stored as 0.008.
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RecordingReporter reporter(isatty(fileno(stdout)) ? benchmark::ConsoleReporter::OO_ColorTabular
                                                      : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double engineRender = reporter.find("BM_EngineSoftwareRender");
    const double sdlRender = reporter.find("BM_SdlDirectRender");
    // A filter can leave either case out, and then no ratio is printed.
    if (engineRender > 0 && sdlRender > 0) {
        std::printf("engine render / SDL direct = %.3f (%.2f ms / %.2f ms); goal at most 1.3\n",
                    engineRender / sdlRender, engineRender * 1e3, sdlRender * 1e3);
    }
    benchmark::Shutdown();
    return 0;
}
