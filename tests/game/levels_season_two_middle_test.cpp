// The light bulb (id 45) played in its game scene: a strike that leaves a drop in play keeps
// the bulb dark; the last one lights the glass and seven rays shine round it, and the rays
// still fade in while the won level whitens.
#include <gtest/gtest.h>

#include <vector>

#include "game/frame/GameDirector.h"
#include "game/levels/Level0.h"
#include "game/play/GameScene.h"
#include "play_fixture.h"

namespace {

constexpr engine::Color3B kLit{250, 250, 250};
constexpr int kLightBulbIndex = 28; // id 45

class LightBulbFixture : public play_test::PlayFixture {
protected:
    void SetUp() override {
        PlayFixture::SetUp();
        prefs()->setIntegerForKey("completed", kLightBulbIndex);
        game::GameDirector::getInstance()->loadLevel(kLightBulbIndex);
        game::GameScene* scene = game::GameDirector::getInstance()->getGameScene();
        ASSERT_NE(scene, nullptr);
        frames(130); // the level's cover fades away and touches come back
        level = scene->getLevel();
        ASSERT_NE(level, nullptr);
        const auto paths = level->getPaths();
        ASSERT_EQ(paths.size(), 5u);
        glass = paths[0];
        glint = paths[1];
        band = paths[2];
        holder = glass->getParent();
        children = holder->getChildrenCount();
    }

    // Puts a target where the armed drop stands and taps: the drop strikes it at once.
    void strikeWithTheArmedDrop() {
        for (const auto& p : level->getPlayers()) {
            if (!p->getIsActive()) continue;
            const auto aims = level->getAims();
            ASSERT_FALSE(aims.empty());
            aims.front()->setPosition(p->getParent()->convertToWorldSpace(p->getPosition()));
            tap({640, 360});
            return;
        }
        FAIL() << "no armed drop";
    }
    std::vector<game::Path*> rays() const {
        std::vector<game::Path*> out;
        for (const auto& child : holder->getChildren())
            if (auto* p = dynamic_cast<game::Path*>(child.get()); p && p->getType() == game::PATH::TYPE::LINE)
                out.push_back(p);
        return out;
    }
    static bool allDots(const game::Path* path, engine::Color3B colour) {
        for (const auto& dot : path->dots())
            if (dot->getColor() != colour) return false;
        return !path->dots().empty();
    }

    game::Level* level = nullptr;
    game::Path *glass = nullptr, *glint = nullptr, *band = nullptr;
    engine::Node* holder = nullptr;
    size_t children = 0;
};

TEST_F(LightBulbFixture, AStrikeWithADropLeftKeepsTheBulbDark) {
    strikeWithTheArmedDrop();
    frames(30);
    EXPECT_EQ(level->getAims().size(), 1u);
    EXPECT_EQ(holder->getChildrenCount(), children);
    EXPECT_FALSE(allDots(glass, kLit));
}

TEST_F(LightBulbFixture, WithNoDropLeftTheGlassLightsAndSevenRaysFadeIn) {
    // The hook as the level calls it after taking the last striking drop away.
    level->setPlayers({});
    ASSERT_TRUE(level->hitTargetCallback);
    level->hitTargetCallback(level->getAims().front().get(), nullptr);
    const auto shining = rays();
    ASSERT_EQ(shining.size(), 7u);
    // The ray straight ahead of the glass stands upright, beyond its top.
    const engine::Size bulb = glass->getContentSize();
    EXPECT_NEAR(shining[3]->getPositionX(), glass->getPositionX(), 0.01f);
    EXPECT_NEAR(shining[3]->getPositionY(), glass->getPositionY() + 0.78f * bulb.height, 0.01f);
    EXPECT_EQ(shining[3]->getRotation(), 90);
    for (game::Path* ray : shining) {
        EXPECT_EQ(ray->getPointColor(), kLit);
        ASSERT_FALSE(ray->dots().empty());
        for (const auto& dot : ray->dots()) EXPECT_EQ(dot->getOpacity(), 0);
    }
    frames(20);
    EXPECT_TRUE(allDots(glass, kLit));
    EXPECT_TRUE(allDots(glint, kLit));
    EXPECT_FALSE(allDots(band, kLit)); // the screw base stays as it was
    for (game::Path* ray : shining)
        for (const auto& dot : ray->dots()) EXPECT_EQ(dot->getOpacity(), 255);
}

// The won level whitens the dots of its tracks, and stops what they were doing: the rays must
// still shine.
TEST_F(LightBulbFixture, TheRaysOfTheLastStrikeStillFadeInWhileTheLevelWhitens) {
    strikeWithTheArmedDrop();
    frames(30);
    strikeWithTheArmedDrop();
    ASSERT_TRUE(level->getAims().empty());
    const auto shining = rays();
    ASSERT_EQ(shining.size(), 7u);
    frames(60); // slowed down by the held tap's slow motion
    for (game::Path* ray : shining)
        for (const auto& dot : ray->dots()) EXPECT_EQ(dot->getOpacity(), 255);
}

} // namespace
