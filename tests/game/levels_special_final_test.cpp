// The padlock: only the key's target opens it, and then the whole opening runs its course
// while play goes on; the shapes that morph into each other match point for point.
#include "game/gameplay/PathParser.h"
#include "game/levels/final/LevelFinal.h"
#include "level_fixture.h"

namespace {

using game::LevelFinal;

class PadlockTest : public game_test::LevelFixture {
protected:
    // Whether any part of the lock or the key moves or morphs.
    static bool lockBusy(const LevelFinal& lock) {
        for (engine::Node* n : {static_cast<engine::Node*>(lock.getShackle()), static_cast<engine::Node*>(lock.getShackleEnd()),
                                static_cast<engine::Node*>(lock.getLockBottom()), static_cast<engine::Node*>(lock.getKey())})
            if (n->getNumberOfRunningActions() > 0) return true;
        return lock.getKey()->getPathData2() != nullptr;
    }
};

TEST_F(PadlockTest, OnlyTheKeyTargetOpensTheLock) {
    LevelFinal* lock = open<LevelFinal>(35);
    frames(1); // the level's first frame
    ASSERT_NE(lock, nullptr);
    const auto aims = lock->getAims();
    ASSERT_EQ(aims.size(), 3u);
    ASSERT_EQ(aims[0].get(), lock->getKeyAim());
    const auto players = lock->getPlayers();
    ASSERT_EQ(players.size(), 3u);

    // A gliding target: its chime, and the lock stays shut.
    engine::CallLog::instance().clear();
    lock->didHitTarget(aims[1], players[0]);
    EXPECT_EQ(effects(), std::vector<std::string>{"hit_0_0.mp3"});
    EXPECT_FALSE(lockBusy(*lock));
    seconds(1);
    EXPECT_FLOAT_EQ(lock->getShackle()->getRotation(), 0);
    EXPECT_FLOAT_EQ(lock->getKey()->getRotation(), 90);

    // The key's target: the next chime, and the opening runs for five seconds.
    const float keyY = lock->getKey()->getPositionY();
    const float keyHeight = lock->getKey()->getContentSize().height;
    engine::CallLog::instance().clear();
    lock->didHitTarget(aims[0], players[1]);
    EXPECT_EQ(effects(), std::vector<std::string>{"hit_0_1.mp3"});
    EXPECT_TRUE(lockBusy(*lock));
    EXPECT_EQ(lock->getKey()->getOpacity(), 0);
    seconds(LevelFinal::kOpenTime + 0.1f);
    EXPECT_NEAR(lock->getShackle()->getRotation(), -90, 0.01);
    EXPECT_NEAR(lock->getShackleEnd()->getRotation(), -70, 0.01);
    EXPECT_NEAR(lock->getLockBottom()->getRotation(), -20, 0.01);
    EXPECT_NEAR(lock->getKey()->getRotation(), 0, 0.01);
    EXPECT_NEAR(lock->getKey()->getPositionY(), keyY - 0.995f * keyHeight, 0.01);
    // The key has turned into its other shape.
    const auto dots = lock->getKey()->getDots();
    const auto target = lock->getKey()->getStaticPoints();
    ASSERT_EQ(dots.size(), target.size());
    float off = 0;
    for (size_t i = 0; i < dots.size(); ++i) off = std::max(off, dots[i]->getPosition().distance(target[i]));
    EXPECT_LT(off, 0.2f * lock->getKey()->getContentSize().width);
}

TEST_F(PadlockTest, ShapesThatMorphMatchPointForPoint) {
    startBare({1280, 720}, VELLORA_RESOURCES);
    auto parser = game::PathParser::getInstance();
    const std::pair<const char*, const char*> pairs[] = {
        {"key_front", "key_front_transformed"},
        {"vellora_text", "vell_text_blow"},
    };
    for (const auto& [from, to] : pairs) {
        const size_t n = parser->pathData(from)->points.size();
        EXPECT_GT(n, 10u) << from;
        EXPECT_EQ(parser->pathData(to)->points.size(), n) << from << " -> " << to;
    }
}

} // namespace
