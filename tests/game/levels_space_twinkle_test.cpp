// The stars' twinkle is one action standing for a loop of two spawns of a fade and a scale
// on each star: frame by frame it must leave every star exactly where its loop would, bit
// for bit, at any time scale (slow motion) and however the half's length meets the frames.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <utility>
#include <vector>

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
    // Two stars in one twinkle, each with halves of its own, as a strip holds them: the
    // second one's halves are the first's with dim and bright swapped and a longer half.
    const Case c = GetParam();
    const Case other{c.half * 1.37f, c.bright, c.large, c.dim, c.small, c.timeScale};
    auto scene = engine::Scene::create();
    Director::getInstance()->runWithScene(scene);
    auto twinkle = game::Twinkle::create();
    std::vector<std::pair<Ref<engine::Node>, Ref<engine::Node>>> stars; // loop, twinkled
    for (const Case& k : {c, other}) {
        Ref<engine::Node> loop = engine::Node::create(), star = engine::Node::create();
        for (engine::Node* n : {loop.get(), star.get()}) {
            n->setOpacity(100);
            n->setScale(0.83f);
            scene->addChild(n);
        }
        loop->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::Spawn::create(engine::FadeTo::create(k.half, k.dim), engine::ScaleTo::create(k.half, k.small)),
            engine::Spawn::create(engine::FadeTo::create(k.half, k.bright),
                                  engine::ScaleTo::create(k.half, k.large)))));
        twinkle->addStar(star.get(), k.half, k.dim, k.small, k.bright, k.large);
        stars.emplace_back(loop, star);
    }
    scene->runAction(twinkle);
    for (int frame = 1; frame <= 600; ++frame) {
        Director::getInstance()->getScheduler()->setTimeScale(frame >= 40 && frame < 200 ? c.timeScale : 1.0f);
        Director::getInstance()->mainLoop(false);
        for (size_t i = 0; i < stars.size(); ++i) {
            const engine::Node& loop = *stars[i].first;
            const engine::Node& star = *stars[i].second;
            ASSERT_EQ(star.getOpacity(), loop.getOpacity()) << "star " << i << ", frame " << frame;
            ASSERT_TRUE(sameBits(star.getScaleX(), loop.getScaleX())) << "star " << i << ", frame " << frame;
            ASSERT_TRUE(sameBits(star.getScaleY(), loop.getScaleY())) << "star " << i << ", frame " << frame;
        }
        ASSERT_EQ(scene->getNumberOfRunningActions(), 1);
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
