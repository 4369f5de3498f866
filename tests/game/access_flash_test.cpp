// No flashing: the picture is measured frame by frame, tile by tile (a tile is about the part
// of the screen that a flash must cover to count), over a level's completion and the two
// finales, played by their replays. A flash is a pair of opposite changes of a tenth or more
// of the relative luminance while the darker state stays below 0.8 (WCAG's general flash);
// no second may hold more than three. Reduced motion softens the completion's white and the
// space finale's glow: the largest change from one frame to the next is smaller with it.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/render/SdlBackend.h"
#include "game/access/AccessSettings.h"
#include "game/frame/GameDirector.h"
#include "game/play/GameScene.h"
#include "play_fixture.h"

namespace {

// The luminance of each tile, frame after frame; the flashes of the worst second.
class FlashMeter {
public:
    static constexpr float kChange = 0.1f;
    static constexpr float kDarkerBelow = 0.8f;

    void add(const std::vector<float>& tiles) {
        if (series_.empty()) series_.resize(tiles.size());
        for (size_t i = 0; i < tiles.size() && i < series_.size(); ++i) series_[i].push_back(tiles[i]);
        if (!last_.empty())
            for (size_t i = 0; i < tiles.size() && i < last_.size(); ++i)
                largestStep_ = std::max(largestStep_, std::fabs(tiles[i] - last_[i]));
        last_ = tiles;
    }
    // The most flashes any 60 frames of any tile hold.
    int worstSecond() const {
        int worst = 0;
        for (const auto& s : series_) {
            const std::vector<size_t> at = transitions(s);
            for (size_t a = 0, b = 0; a < at.size(); ++a) {
                while (b < at.size() && at[b] < at[a] + 60) ++b;
                worst = std::max(worst, static_cast<int>((b - a) / 2));
            }
        }
        return worst;
    }
    float largestStep() const { return largestStep_; }

private:
    // The frames at which the luminance has turned round after going a tenth or more one way
    // (a rise counts from a state below 0.8, a fall when it ends below 0.8).
    static std::vector<size_t> transitions(const std::vector<float>& s) {
        std::vector<size_t> out;
        if (s.empty()) return out;
        float low = s[0], high = s[0], extreme = s[0];
        int going = 0; // +1 up, -1 down, 0 not yet
        for (size_t f = 1; f < s.size(); ++f) {
            const float v = s[f];
            if (going == 0) {
                low = std::min(low, v);
                high = std::max(high, v);
                if (v - low >= kChange && low < kDarkerBelow)
                    going = 1;
                else if (high - v >= kChange && v < kDarkerBelow)
                    going = -1;
                else
                    continue;
                out.push_back(f);
                extreme = v;
            } else if (going > 0) {
                if (v > extreme)
                    extreme = v;
                else if (extreme - v >= kChange && v < kDarkerBelow) {
                    out.push_back(f);
                    going = -1;
                    extreme = v;
                }
            } else {
                if (v < extreme)
                    extreme = v;
                else if (v - extreme >= kChange && extreme < kDarkerBelow) {
                    out.push_back(f);
                    going = 1;
                    extreme = v;
                }
            }
        }
        return out;
    }
    std::vector<std::vector<float>> series_;
    std::vector<float> last_;
    float largestStep_ = 0;
};

TEST(FlashMeter, CountsPairsOfOppositeChangesInTheWorstSecond) {
    struct Case {
        const char* what;
        std::vector<float> series;
        int flashes;
    };
    auto blink = [](int period, int frames, float low, float high) {
        std::vector<float> s;
        for (int f = 0; f < frames; ++f) s.push_back((f / period) % 2 ? high : low);
        return s;
    };
    std::vector<float> fade;
    for (int f = 0; f < 120; ++f) fade.push_back(0.02f + 0.8f * float(f) / 120.0f);
    const Case cases[] = {
        {"steady", std::vector<float>(120, 0.3f), 0},
        {"one slow whitening", fade, 0},
        {"five blinks a second", blink(6, 120, 0.05f, 0.6f), 5},
        {"two blinks a second", blink(15, 120, 0.05f, 0.6f), 2},
        {"too small to count", blink(3, 120, 0.2f, 0.25f), 0},
        {"bright only: the darker state is above 0.8", blink(3, 120, 0.85f, 1.0f), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FlashMeter m;
        for (float v : c.series) m.add({v});
        EXPECT_EQ(m.worstSecond(), c.flashes);
    }
}

// A replay's taps by frame of the level.
std::vector<std::pair<int, bool>> replayTaps(int index) {
    char name[32];
    std::snprintf(name, sizeof name, "/tests/replays/%03d.txt", index);
    std::ifstream in(std::string(VELLORA_SOURCE_DIR) + name);
    std::vector<std::pair<int, bool>> out;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        int frame = 0;
        std::string kind;
        if (words >> frame >> kind && (kind == "down" || kind == "up")) out.emplace_back(frame, kind == "down");
    }
    return out;
}

// The levels VELLORA_FLASH_LEVELS names ("FIRST-LAST" of the play order, as CTest runs the
// whole game in pieces side by side), every level with VELLORA_FLASH_ALL; none otherwise.
std::vector<int> levelsAsked() {
    std::vector<int> levels;
    int first = 0, last = -1;
    if (std::getenv("VELLORA_FLASH_ALL")) last = game::GameDirector::kLevelCount - 1;
    if (const char* range = std::getenv("VELLORA_FLASH_LEVELS")) {
        char dash = 0;
        std::istringstream words(range);
        if (!(words >> first >> dash >> last) || dash != '-' || first < 0 || last >= game::GameDirector::kLevelCount ||
            first > last) {
            ADD_FAILURE() << "VELLORA_FLASH_LEVELS=" << range << " is not FIRST-LAST within the play order";
            return levels;
        }
    }
    for (int i = first; i <= last; ++i) levels.push_back(i);
    return levels;
}

class FlashTest : public play_test::PlayFixture {
protected:
    // Small, so that every frame can be drawn; every level at the size its replays were found
    // at (their taps win there).
    const std::vector<int> asked_ = levelsAsked();
    const bool all_ = !asked_.empty();
    const int kW = all_ ? 1280 : 480, kH = all_ ? 720 : 270;
    void SetUp() override {
        PlayFixture::SetUp();
        startDirector({float(kW), float(kH)});
        game::SpaceDirector::resetInstance();
        game::GameDirector::resetInstance();
        game::Access::load();
    }
    void TearDown() override {
        game::Access::load();
        PlayFixture::TearDown();
    }
    std::vector<float> tiles() {
        auto* d = engine::Director::getInstance();
        d->visitScene();
        backend_->draw(d->getRenderer(), engine::Color3B::BLACK);
        int w = 0, h = 0;
        std::vector<uint8_t> rgba;
        backend_->readPixels(w, h, rgba);
        constexpr int n = 4;
        std::vector<float> sum(n * n, 0.0f);
        std::vector<int> count(n * n, 0);
        auto lin = [](uint8_t v) {
            const float s = float(v) / 255.0f;
            return s <= 0.03928f ? s / 12.92f : std::pow((s + 0.055f) / 1.055f, 2.4f);
        };
        for (int y = 0; y < h; y += 2)
            for (int x = 0; x < w; x += 2) {
                const size_t i = (size_t(y) * size_t(w) + size_t(x)) * 4;
                const int t = (y * n / h) * n + x * n / w;
                sum[size_t(t)] += 0.2126f * lin(rgba[i]) + 0.7152f * lin(rgba[i + 1]) + 0.0722f * lin(rgba[i + 2]);
                ++count[size_t(t)];
            }
        for (size_t t = 0; t < sum.size(); ++t) sum[t] /= float(std::max(1, count[t]));
        return sum;
    }
    // Plays the level's replay and measures from its first tap until after frames more
    // past the last one; the level's completion in between.
    FlashMeter play(int index, int after) {
        FlashMeter meter;
        game::GameDirector::getInstance()->loadLevel(index);
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        const auto taps = replayTaps(index);
        EXPECT_FALSE(taps.empty()) << index;
        if (taps.empty()) return meter;
        const engine::Vec2 centre(kW / 2.0f, kH / 2.0f);
        const int end = taps.back().first + after;
        size_t next = 0;
        for (int frame = 0; frame < end; ++frame) {
            for (; next < taps.size() && taps[next].first == frame; ++next)
                taps[next].second ? events->touchBegan(0, centre, 0, 0) : events->touchEnded(0, centre);
            engine::Director::getInstance()->mainLoop(false);
            if (frame + 1 >= taps.front().first) meter.add(tiles());
        }
        EXPECT_GT(game::GameDirector::getInstance()->getLevelCompleted(), index) << "the replay won level " << index;
        return meter;
    }
    std::unique_ptr<engine::SdlBackend> backend_ = engine::SdlBackend::createSoftware(kW, kH);
};

// The levels of every kind of completion: the first lesson, a level of each season, the
// mountain that closes the second season and the space level's finale, at a small size where
// their replays win. VELLORA_FLASH_ALL=1 measures every level at 1280 x 720 (scripts/flash-check),
// VELLORA_FLASH_LEVELS=FIRST-LAST some of them (the CTest tests flash.levels-*).
TEST_F(FlashTest, NoCompletionOrFinaleFlashesMoreThanThreeTimesASecond) {
    ASSERT_NE(backend_, nullptr);
    struct Case {
        int index;
        int after; // frames past the last tap
    };
    std::vector<Case> cases = {{0, 400}, {20, 400}, {51, 2000}, {60, 400}, {67, 2400}};
    if (all_) {
        cases.clear();
        for (int i : asked_) cases.push_back({i, i == 67 ? 2400 : i == 51 ? 2000 : 400});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        game::GameDirector::resetInstance();
        game::QxUserDefault::getInstance()->setIntegerForKey("completed", c.index);
        const FlashMeter m = play(c.index, c.after);
        EXPECT_LE(m.worstSecond(), 3);
        if (all_)
            std::printf("level %2d  flashes in the worst second %d  largest step %.3f\n", c.index, m.worstSecond(),
                        m.largestStep());
    }
}

TEST_F(FlashTest, ReducedMotionSoftensTheCompletionAndTheFinale) {
    ASSERT_NE(backend_, nullptr);
    for (int index : {0, 67}) {
        SCOPED_TRACE(index);
        float step[2] = {0, 0};
        for (bool reduced : {false, true}) {
            game::Access::setReducedMotion(reduced);
            game::GameDirector::resetInstance();
            game::QxUserDefault::getInstance()->setIntegerForKey("completed", index);
            step[reduced] = play(index, index == 67 ? 2400 : 300).largestStep();
        }
        EXPECT_LT(step[1], step[0]);
    }
}

} // namespace
