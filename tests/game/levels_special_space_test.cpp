// The space level: targets that cannot be struck while they are faded out, a star field that
// never shows a gap however fast the camera flies, and a finale that ignores taps, hands over
// to the game scene and leaves the music alone when it is off.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/AudioEngine.h"
#include "game/frame/SoundState.h"
#include "game/levels/space/SpaceLevel.h"
#include "level_fixture.h"

namespace {

using game::SpaceLevel;

class SpaceFixture : public game_test::LevelFixture {
protected:
    SpaceLevel* space() const { return static_cast<SpaceLevel*>(level.get()); }
    // Strikes both targets as the drops would, which starts the finale.
    void strikeBoth() {
        for (int i = 0; i < 2; ++i) {
            auto players = level->getPlayers();
            auto aims = level->getAims();
            level->removePlayer(players.front());
            level->removeAim(aims.front());
            level->didHitTarget(aims.front(), players.front());
        }
    }
    // True when, for each star layer, its two copies together cover the screen's width.
    bool starsCoverTheScreen() const {
        const float w = level->getContentSize().width;
        const auto& strips = space()->getStarStrips();
        for (size_t layer = 0; layer + 1 < strips.size(); layer += 2) {
            float lo[2], hi[2];
            for (int i = 0; i < 2; ++i) {
                const engine::Rect box = strips[layer + static_cast<size_t>(i)]->getBoundingBox();
                const engine::Node* parent = strips[layer + static_cast<size_t>(i)]->getParent();
                const float a = parent->convertToWorldSpace({box.getMinX(), 0}).x;
                const float b = parent->convertToWorldSpace({box.getMaxX(), 0}).x;
                lo[i] = std::min(a, b);
                hi[i] = std::max(a, b);
            }
            const int first = lo[0] <= lo[1] ? 0 : 1, second = 1 - first;
            // The leftmost copy starts on or before the left edge, its twin takes over
            // without a gap, and together they reach past the right edge.
            if (lo[first] > 0 || lo[second] > hi[first] + 1.0f || std::max(hi[0], hi[1]) < w) return false;
        }
        return true;
    }
};

TEST_F(SpaceFixture, ATargetIsNeverStruckWhileItsRingIsFadedOut) {
    ASSERT_NE(open<SpaceLevel>(65), nullptr);
    const auto aims = level->getAims();
    ASSERT_EQ(aims.size(), 2u);
    // Each target's turn: the stretch it cannot be struck, in seconds of its cycle.
    struct Cycle {
        game::Aim* aim;
        float period, inactiveFrom, inactiveTo;
    } cycles[] = {{aims[0], 7.0f, 4.7f, 7.0f}, {aims[1], 8.0f, 1.2f, 4.2f}};
    int fadedFrames[2] = {0, 0};
    for (int frame = 1; frame <= 60 * 16; ++frame) {
        frames(1);
        for (size_t i = 0; i < 2; ++i) {
            const Cycle& c = cycles[i];
            if (c.aim->getBody()->getOpacity() == 0) {
                ++fadedFrames[i];
                EXPECT_FALSE(c.aim->getActive()) << "target " << i << " at frame " << frame;
            }
            // Away from the frames where a switch falls, the state follows the cycle.
            const float t = std::fmod(static_cast<float>(frame) / 60.0f, c.period);
            const bool inside = t > c.inactiveFrom + 0.05f && t < c.inactiveTo - 0.05f;
            const bool outside = t < c.inactiveFrom - 0.05f || t > c.inactiveTo + 0.05f;
            if (inside || outside) {
                EXPECT_EQ(c.aim->getActive(), outside) << "target " << i << " at " << t;
            }
        }
    }
    // Both rings did fade out: the check above was not vacuous.
    EXPECT_GT(fadedFrames[0], 60);
    EXPECT_GT(fadedFrames[1], 0);
}

TEST_F(SpaceFixture, TheStarFieldNeverShowsAGapWhilePlayingOrFlying) {
    const engine::Size screens[] = {{1280, 720}, {1024, 768}, {2560, 1080}};
    for (const engine::Size& screen : screens) {
        ASSERT_NE(open<SpaceLevel>(65, screen), nullptr);
        ASSERT_EQ(space()->getStarStrips().size(), 4u);
        int gaps = 0;
        for (int frame = 0; frame < 60 * 20; ++frame) {
            frames(1);
            if (!starsCoverTheScreen()) ++gaps;
        }
        strikeBoth();
        // The flight, at its fastest, and the drift to the planet.
        for (int frame = 0; frame < 60 * 16; ++frame) {
            frames(1);
            if (!starsCoverTheScreen()) ++gaps;
        }
        EXPECT_EQ(gaps, 0) << screen.width << "x" << screen.height;
        EXPECT_LT(level->getPositionX(), -screen.width) << "the camera flew";
        TearDown();
    }
}

TEST_F(SpaceFixture, TheFinaleHandsOverIgnoresTapsAndFadesOnlyPlayingMusic) {
    struct Case {
        int soundState;
        bool fades;
    } cases[] = {{game::SOUND_AND_MUSIC, true},
                 {game::SOUND_AND_MUSIC_2, true},
                 {game::ONLY_SOUND, false},
                 {game::NO_MUSIC_NO_SOUND, false}};
    for (const Case& c : cases) {
        ASSERT_NE(open<SpaceLevel>(65), nullptr);
        game::GameDirector::getInstance()->setSoundState(c.soundState);
        auto* audio = engine::AudioEngine::getInstance();
        audio->setBackgroundMusicVolume(0.35f);
        strikeBoth();
        EXPECT_EQ(outcomes.finaleStarts, 1);
        EXPECT_EQ(outcomes.completions, 0);
        EXPECT_TRUE(level->getHitAllTargets());
        // The game's end is stored like any completed level.
        EXPECT_EQ(game::GameDirector::getInstance()->getLevelCompleted(),
                  game::GameDirector::getInstance()->getLevelIndex() + 1);

        // A tap now neither launches the drop left on the ship nor slows time.
        game::Player* left = level->getPlayers().front();
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->touchBegan(0, {640, 360}, 0, 0);
        frames(1);
        EXPECT_FALSE(left->getSwing());
        EXPECT_FALSE(game::QxTouch3D::getInstance()->isTouching());
        events->touchEnded(0, {640, 360});

        seconds(3.5f);
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.fades ? 0.0f : 0.35f) << "state " << c.soundState;
        TearDown();
        outcomes = {};
    }
}

} // namespace
