// A star's twinkle is one action standing for a loop of two spawns of a fade and a scale:
// frame by frame it must leave the star exactly where the loop would, bit for bit, at any
// time scale (slow motion) and however the half's length meets the frames.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/levels/space/Twinkle.h"

namespace {

using engine::Director;
using engine::Ref;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

struct Case {
    float half;
    uint8_t dim;
    float small;
    uint8_t bright;
    float large;
    float timeScale; // from frame 40 to 200; 1 elsewhere
    friend std::ostream& operator<<(std::ostream& out, const Case& c) {
        return out << "half " << c.half << " s, time scale " << c.timeScale;
    }
};

class TwinkleTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override { Director::resetInstance(); }
    void TearDown() override { Director::resetInstance(); }
};

TEST_P(TwinkleTest, PlaysExactlyAsTheLoopOfSpawnsItStandsFor) {
    const Case c = GetParam();
    auto scene = engine::Scene::create();
    Director::getInstance()->runWithScene(scene);
    Ref<engine::Node> loop = engine::Node::create(), twinkle = engine::Node::create();
    for (engine::Node* n : {loop.get(), twinkle.get()}) {
        n->setOpacity(100);
        n->setScale(0.83f);
        scene->addChild(n);
    }
    loop->runAction(engine::RepeatForever::create(engine::Sequence::create(
        engine::Spawn::create(engine::FadeTo::create(c.half, c.dim), engine::ScaleTo::create(c.half, c.small)),
        engine::Spawn::create(engine::FadeTo::create(c.half, c.bright), engine::ScaleTo::create(c.half, c.large)))));
    twinkle->runAction(game::Twinkle::create(c.half, c.dim, c.small, c.bright, c.large));
    for (int frame = 1; frame <= 600; ++frame) {
        Director::getInstance()->getScheduler()->setTimeScale(frame >= 40 && frame < 200 ? c.timeScale : 1.0f);
        Director::getInstance()->mainLoop(false);
        ASSERT_EQ(twinkle->getOpacity(), loop->getOpacity()) << "frame " << frame;
        ASSERT_TRUE(sameBits(twinkle->getScaleX(), loop->getScaleX())) << "frame " << frame;
        ASSERT_TRUE(sameBits(twinkle->getScaleY(), loop->getScaleY())) << "frame " << frame;
        ASSERT_EQ(twinkle->getNumberOfRunningActions(), 1);
    }
}

// Halves as the star field draws them (0.2 to 0.28 s), one a whole number of frames long,
// one shorter than a frame, and slow motion as a held tap gives it.
INSTANTIATE_TEST_SUITE_P(Halves, TwinkleTest,
                         ::testing::Values(Case{0.2f, 60, 0.31f, 180, 0.77f, 1.0f},
                                           Case{0.2371f, 110, 0.4f, 70, 1.0f, 0.1092681f},
                                           Case{0.28f, 85, 0.52f, 140, 0.9f, 0.6301480f},
                                           Case{0.25f, 60, 0.65f, 180, 0.7f, 0.25f},
                                           Case{0.01f, 90, 0.5f, 120, 1.2f, 1.0f}));

} // namespace
