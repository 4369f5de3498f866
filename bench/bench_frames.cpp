// The game's own frames, screen by screen: the loading scene, every built level after three
// seconds of play and with a shot in flight, the pause bar, the rating level, the main menu
// and its settings panel. For each: the update per frame, the frame that builds a level,
// the render (visit and draw) on the software surface at 1280 × 720 and 1920 × 1080, and the
// floor: SDL clearing to the frame's background and drawing, one geometry call per run of
// one texture, only the quads that leave a mark on the picture (found once, before timing,
// by leaving each quad out and comparing the pictures). Prints one table.
//   bench_frames              the table
//   bench_frames --all-quads  the same with every submitted quad drawn (no quad left out)
//   bench_frames --only NAME  only the screens of that name, as the table names them
//                             (repeatable: --only "level 67" --only menu)
#include <SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/LaunchGame.h"
#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/render/SdlBackend.h"
#include "engine/render/Texture.h"
#include "engine/scene/Sprite.h"
#include "tests/support/GameScreens.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Size2 {
    int w, h;
};
constexpr Size2 kSizes[] = {{1280, 720}, {1920, 1080}};

std::unique_ptr<engine::Application> launchGame(Size2 size) {
    engine::setLogQuiet(true);
    game::LaunchOptions options;
    options.menu = true;
    return bench::launchGame(size.w, size.h, options);
}

double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// The best times of a and b, run in turn (a, b, a, b ...) at least 15 times each and for at
// least a third of a second, so that a busy moment of the machine slows both alike and the
// best run of each is the one least disturbed.
template <class A, class B>
std::pair<double, double> bestOfPair(A&& a, B&& b) {
    double bestA = 1e9, bestB = 1e9;
    const auto start = Clock::now();
    for (int n = 0; n < 2000 && (n < 15 || seconds(start, Clock::now()) < 0.33); ++n) {
        auto t0 = Clock::now();
        a();
        auto t1 = Clock::now();
        b();
        auto t2 = Clock::now();
        bestA = std::min(bestA, seconds(t0, t1));
        bestB = std::min(bestB, seconds(t1, t2));
    }
    return {bestA, bestB};
}

// A copy of a frame's list with some of its quads left out, built through the public calls.
void rebuild(const engine::Renderer& from, const std::vector<char>& keep, engine::Renderer& to, engine::Size size) {
    to.setCulling(false);
    to.begin(size);
    const auto& quads = from.quads();
    const auto& sq = from.stencilQuads();
    const auto& st = from.stencilTextures();
    for (const engine::DrawCommand& c : from.commands()) {
        switch (c.kind) {
        case engine::DrawCommand::Kind::PushClip: {
            to.beginStencil();
            for (uint32_t i = c.stencilFirstQuad; i < c.stencilFirstQuad + c.stencilQuadCount; ++i)
                to.addQuad(sq[i], st[i], engine::BlendMode::Alpha);
            uint32_t first = 0, count = 0;
            to.endStencil(first, count);
            to.pushClip(c.clipRect, first, count, c.alphaThreshold, c.inverted);
            break;
        }
        case engine::DrawCommand::Kind::PopClip: to.popClip(); break;
        case engine::DrawCommand::Kind::Quads:
            for (uint32_t i = c.firstQuad; i < c.firstQuad + c.quadCount; ++i)
                if (keep[i]) to.addQuad(quads[i], c.texture, c.blend);
            break;
        }
    }
    to.end();
}

// SDL alone drawing the quads that leave a mark: clear, then one geometry call per run.
class Floor {
public:
    Floor(Size2 size, const engine::Renderer& list, engine::Color3B clear, engine::SdlBackend& engineBackend)
        : size_(size), clear_(clear) {
        surface_ = SDL_CreateRGBSurfaceWithFormat(0, size.w, size.h, 32, SDL_PIXELFORMAT_RGBA32);
        renderer_ = SDL_CreateSoftwareRenderer(surface_);
        findMarks(list, engineBackend);
        build(list);
    }
    ~Floor() {
        for (auto& [t, sdl] : textures_) SDL_DestroyTexture(sdl);
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
    void draw() {
        SDL_SetRenderDrawColor(renderer_, clear_.r, clear_.g, clear_.b, 255);
        SDL_RenderClear(renderer_);
        for (const Run& r : runs_) {
            SDL_RenderSetClipRect(renderer_, r.clipped ? &r.clip : nullptr);
            SDL_SetRenderDrawBlendMode(renderer_, r.mode);
            SDL_RenderGeometry(renderer_, r.texture, vertices_.data() + r.firstVertex, r.quads * 4,
                               indices_.data() + r.firstVertex / 4 * 6, r.quads * 6);
        }
        SDL_RenderFlush(renderer_);
    }
    size_t marks() const { return marks_; }

private:
    struct Run {
        SDL_Texture* texture;
        SDL_BlendMode mode;
        bool clipped;
        SDL_Rect clip;
        int firstVertex, quads;
    };
    void findMarks(const engine::Renderer& list, engine::SdlBackend& backend) {
        const engine::Size size(static_cast<float>(size_.w), static_cast<float>(size_.h));
        keep_.assign(list.quads().size(), 1);
        engine::Renderer trial;
        std::vector<uint8_t> reference, picture;
        int w = 0, h = 0;
        rebuild(list, keep_, trial, size);
        backend.draw(trial, clear_);
        backend.readPixels(w, h, reference);
        for (size_t i = 0; i < keep_.size(); ++i) {
            keep_[i] = 0;
            rebuild(list, keep_, trial, size);
            backend.draw(trial, clear_);
            backend.readPixels(w, h, picture);
            if (picture != reference) keep_[i] = 1;
        }
        marks_ = static_cast<size_t>(std::count(keep_.begin(), keep_.end(), 1));
    }
    SDL_Texture* textureFor(engine::Texture* t, SDL_BlendMode mode) {
        if (!t || !t->getSurface()) return nullptr;
        SDL_Texture*& sdl = textures_[t];
        if (!sdl) {
            sdl = SDL_CreateTextureFromSurface(renderer_, t->getSurface());
            SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
        }
        SDL_SetTextureBlendMode(sdl, mode);
        return sdl;
    }
    void build(const engine::Renderer& list) {
        std::vector<SDL_Rect> clips;
        const auto& quads = list.quads();
        for (const engine::DrawCommand& c : list.commands()) {
            if (c.kind == engine::DrawCommand::Kind::PushClip) {
                // The floor clips by the stencil's rectangle only: masking is the engine's work.
                const engine::Rect& w = c.clipRect;
                SDL_Rect r{static_cast<int>(std::floor(w.getMinX())),
                           static_cast<int>(std::floor(static_cast<float>(size_.h) - w.getMaxY())),
                           static_cast<int>(std::ceil(w.size.width)), static_cast<int>(std::ceil(w.size.height))};
                if (c.inverted) r = clips.empty() ? SDL_Rect{0, 0, size_.w, size_.h} : clips.back();
                clips.push_back(r);
                continue;
            }
            if (c.kind == engine::DrawCommand::Kind::PopClip) {
                if (!clips.empty()) clips.pop_back();
                continue;
            }
            const SDL_BlendMode mode = c.blend == engine::BlendMode::Additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND;
            for (uint32_t i = c.firstQuad; i < c.firstQuad + c.quadCount; ++i) {
                if (!keep_[i]) continue;
                SDL_Texture* tex = textureFor(c.texture, mode);
                const bool clipped = !clips.empty();
                const SDL_Rect clip = clipped ? clips.back() : SDL_Rect{};
                const bool sameRun = !runs_.empty() && runs_.back().texture == tex && runs_.back().mode == mode &&
                                     runs_.back().clipped == clipped &&
                                     (!clipped || SDL_RectEquals(&runs_.back().clip, &clip)) &&
                                     sources_.back() == c.texture;
                if (!sameRun) {
                    runs_.push_back({tex, mode, clipped, clip, static_cast<int>(vertices_.size()), 0});
                    sources_.push_back(c.texture);
                }
                ++runs_.back().quads;
                for (const engine::Vertex& v : quads[i].v)
                    vertices_.push_back({{v.x, static_cast<float>(size_.h) - v.y},
                                         {v.color.r, v.color.g, v.color.b, v.color.a},
                                         {std::clamp(v.u, 0.0f, 1.0f), std::clamp(v.v, 0.0f, 1.0f)}});
                blends_.push_back(c.blend);
            }
        }
        indices_.resize(vertices_.size() / 4 * 6);
        for (size_t r = 0; r < runs_.size(); ++r) {
            const Run& run = runs_[r];
            // The same split as the engine's: upright pictures copied as rectangles.
            engine::SdlBackend::splitQuads(vertices_.data() + run.firstVertex,
                                           indices_.data() + run.firstVertex / 4 * 6, static_cast<uint32_t>(run.quads),
                                           sources_[r], blends_[static_cast<size_t>(run.firstVertex / 4)], true);
        }
    }
    Size2 size_;
    engine::Color3B clear_;
    SDL_Surface* surface_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::vector<char> keep_;
    size_t marks_ = 0;
    std::map<engine::Texture*, SDL_Texture*> textures_;
    std::vector<Run> runs_;
    std::vector<engine::Texture*> sources_; // per run
    std::vector<engine::BlendMode> blends_; // per quad
    std::vector<SDL_Vertex> vertices_;
    std::vector<int> indices_;
};

struct Row {
    std::string name;
    double updateUs = 0, buildMs = -1, renderMs = 0, floorMs = 0, changedMs = 0;
    unsigned submitted = 0, drawn = 0, calls = 0, marks = 0;
};

// The frame that builds a level: the director asked for it, and the frame that shows it.
double buildMs(int index) {
    auto* d = engine::Director::getInstance();
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i) {
        const auto t0 = Clock::now();
        game::GameDirector::getInstance()->loadLevel(index);
        d->mainLoop(false);
        runs.push_back(seconds(t0, Clock::now()));
    }
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2] * 1e3;
}

// Every screen at one size; written as lines "name\tfields" to out.
std::vector<std::string> only; // screens asked for by name; empty: all

void measure(Size2 size, bool allQuads, std::FILE* out) {
    auto app = launchGame(size);
    auto* d = engine::Director::getInstance();
    auto backend = engine::SdlBackend::createSoftware(size.w, size.h);
    engine::Renderer& list = d->getRenderer();
    for (const screens::Screen& screen : screens::all()) {
        if (!only.empty() && std::find(only.begin(), only.end(), screen.name) == only.end()) continue;
        if (!screen.show()) continue;
        Row row;
        row.name = screen.name;
        list.setCulling(!allQuads);
        d->visitScene();
        backend->draw(list, engine::Color3B::BLACK); // uploads what is new
        row.submitted = list.stats().quadsSubmitted;
        row.drawn = list.stats().quadsDrawn;
        row.calls = static_cast<unsigned>(backend->lastGeometryCalls());
        // The floor is found on the list as the game draws it, hidden quads left out.
        list.setCulling(true);
        d->visitScene();
        {
            Floor floor(size, list, list.hasClearColor() ? list.clearColor() : engine::Color3B::BLACK, *backend);
            row.marks = static_cast<unsigned>(floor.marks());
            list.setCulling(!allQuads);
            const auto [render, bare] = bestOfPair(
                [&] {
                    d->visitScene();
                    backend->draw(list, engine::Color3B::BLACK);
                },
                [&] { floor.draw(); });
            row.renderMs = render * 1e3;
            row.floorMs = bare * 1e3;
            list.setCulling(true);
        }
        // Frames go on from here: the level plays, the shot flies on.
        constexpr int kFrames = 120;
        const auto t0 = Clock::now();
        screens::step(kFrames);
        row.updateUs = seconds(t0, Clock::now()) / kFrames * 1e6;
        // What a software window pays a frame: the frames after, each drawn by redrawing only
        // what changed since the one before (median of 30).
        {
            auto kept = engine::SdlBackend::createSoftware(size.w, size.h);
            kept->setRedrawChangedOnly(true);
            d->visitScene();
            kept->draw(list, engine::Color3B::BLACK);
            std::vector<double> times;
            for (int i = 0; i < 30; ++i) {
                screens::step(1);
                const auto c0 = Clock::now();
                d->visitScene();
                kept->draw(list, engine::Color3B::BLACK);
                times.push_back(seconds(c0, Clock::now()));
            }
            std::sort(times.begin(), times.end());
            row.changedMs = times[times.size() / 2] * 1e3;
        }
        if (screen.levelIndex >= 0 && screen.name == "level " + std::to_string(screen.levelIndex))
            row.buildMs = buildMs(screen.levelIndex);
        std::fprintf(out, "%s\t%.2f\t%.3f\t%.3f\t%.3f\t%u\t%u\t%u\t%u\t%.3f\n", row.name.c_str(), row.updateUs,
                     row.buildMs, row.renderMs, row.floorMs, row.submitted, row.drawn, row.calls, row.marks, row.changedMs);
        std::fflush(out);
    }
    list.setCulling(true);
}

std::vector<Row> parse(const std::string& text) {
    std::vector<Row> rows;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? text.size() : end + 1;
        const size_t tab = line.find('\t');
        if (tab == std::string::npos) continue;
        Row r;
        r.name = line.substr(0, tab);
        if (std::sscanf(line.c_str() + tab + 1, "%lf %lf %lf %lf %u %u %u %u %lf", &r.updateUs, &r.buildMs, &r.renderMs,
                        &r.floorMs, &r.submitted, &r.drawn, &r.calls, &r.marks, &r.changedMs) == 9)
            rows.push_back(r);
    }
    return rows;
}

// Runs one size in a child process of its own: the game's singletons are the process's.
std::vector<Row> measureInChild(Size2 size, bool allQuads) {
    int fds[2];
    if (::pipe(fds) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::FILE* out = ::fdopen(fds[1], "w");
        SDL_Init(0);
        measure(size, allQuads, out);
        std::fclose(out);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "bench_frames: the %dx%d run failed\n", size.w, size.h);
    return parse(text);
}

} // namespace

int main(int argc, char** argv) {
    bool allQuads = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-quads") == 0) {
            allQuads = true;
        } else if (std::strcmp(argv[i], "--only") == 0 && i + 1 < argc) {
            only.emplace_back(argv[++i]);
        } else {
            std::fprintf(stderr, "usage: bench_frames [--all-quads] [--only SCREEN]...\n");
            return 2;
        }
    }
    const std::vector<Row> small = measureInChild(kSizes[0], allQuads);
    const std::vector<Row> large = measureInChild(kSizes[1], allQuads);
    std::map<std::string, const Row*> byName;
    for (const Row& r : large) byName[r.name] = &r;

    std::printf("| screen | update µs | build ms | 720p render ms | floor ms | ratio | 1080p render ms | floor ms | ratio "
                "| 720p changed ms | 1080p changed ms | quads submitted | drawn | marks | calls |\n");
    std::printf("|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n");
    double worstRatio = 0, worstUpdate = 0, worstBuild = 0;
    std::string worstRatioAt, worstUpdateAt, worstBuildAt;
    for (const Row& r : small) {
        const Row* l = byName.count(r.name) ? byName[r.name] : nullptr;
        const double ratio = r.floorMs > 0 ? r.renderMs / r.floorMs : 0;
        const double ratioL = l && l->floorMs > 0 ? l->renderMs / l->floorMs : 0;
        char build[32] = "";
        if (r.buildMs >= 0) std::snprintf(build, sizeof build, "%.2f", r.buildMs);
        std::printf("| %s | %.1f | %s | %.3f | %.3f | %.2f | %.3f | %.3f | %.2f | %.3f | %.3f | %u | %u | %u | %u |\n",
                    r.name.c_str(), r.updateUs, build, r.renderMs, r.floorMs, ratio, l ? l->renderMs : 0,
                    l ? l->floorMs : 0, ratioL, r.changedMs, l ? l->changedMs : 0, r.submitted, r.drawn, r.marks, r.calls);
        for (double x : {ratio, ratioL})
            if (x > worstRatio) worstRatio = x, worstRatioAt = r.name;
        if (r.updateUs > worstUpdate) worstUpdate = r.updateUs, worstUpdateAt = r.name;
        if (r.buildMs > worstBuild) worstBuild = r.buildMs, worstBuildAt = r.name;
    }
    std::printf("\nworst render / floor %.2f (%s), goal at most 1.2\n", worstRatio, worstRatioAt.c_str());
    std::printf("worst update %.1f µs a frame (%s), goal under 50\n", worstUpdate, worstUpdateAt.c_str());
    std::printf("worst level build %.2f ms (%s), goal under 4\n", worstBuild, worstBuildAt.c_str());
    return 0;
}
