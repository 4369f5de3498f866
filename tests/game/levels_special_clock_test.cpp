// The clock: one dial dot until the first strike, then two turning hands whose dots the
// next taps launch; later strikes change nothing and stay silent.
#include "game/levels/clock/LevelClock.h"
#include "level_fixture.h"

namespace {

using game::LevelClock;

class ClockTest : public game_test::LevelFixture {};

TEST_F(ClockTest, FirstStrikeStartsTheHandsOnceAndLaterStrikesAreSilent) {
    LevelClock* clock = open<LevelClock>(3);
    frames(1); // the level's first frame
    ASSERT_NE(clock, nullptr);
    const auto players = clock->getPlayers();
    const auto aims = clock->getAims();
    ASSERT_EQ(players.size(), 3u);
    ASSERT_EQ(aims.size(), 3u);
    EXPECT_TRUE(players[0]->getIsActive());
    EXPECT_FALSE(players[1]->getIsActive());
    EXPECT_FALSE(players[2]->getIsActive());

    // Before any strike the dial turns and the hands stand still, pointing up.
    const float dialBefore = clock->getDial()->getRotation();
    seconds(1);
    EXPECT_NEAR(clock->getDial()->getRotation() - dialBefore, 36, 1);
    EXPECT_FLOAT_EQ(clock->getFastHand()->getRotation(), -90);

    engine::CallLog::instance().clear();
    clock->didHitTarget(aims[0], players[0]);
    EXPECT_TRUE(clock->getHandsStarted());
    EXPECT_EQ(effects(), std::vector<std::string>{"hit_0_0.mp3"});
    for (const auto& p : clock->getPlayers()) EXPECT_TRUE(p->getIsActive());

    const float dialStopped = clock->getDial()->getRotation();
    auto turnsPerSecond = [&] {
        const float fast = clock->getFastHand()->getRotation(), slow = clock->getSlowHand()->getRotation();
        seconds(1);
        return std::pair{clock->getFastHand()->getRotation() - fast, clock->getSlowHand()->getRotation() - slow};
    };
    const auto [fast, slow] = turnsPerSecond();
    EXPECT_NEAR(fast, 360 / LevelClock::kFastHandTurn, 0.5);
    EXPECT_NEAR(slow, 360 / LevelClock::kSlowHandTurn, 0.5);
    EXPECT_FLOAT_EQ(clock->getDial()->getRotation(), dialStopped); // it keeps the angle it reached

    // The second and third strikes: no sound, the hands at the same pace.
    engine::CallLog::instance().clear();
    clock->didHitTarget(aims[1], players[1]);
    clock->didHitTarget(aims[2], players[2]);
    EXPECT_TRUE(effects().empty());
    const auto [fastLater, slowLater] = turnsPerSecond();
    EXPECT_NEAR(fastLater, fast, 0.01);
    EXPECT_NEAR(slowLater, slow, 0.01);
}

TEST_F(ClockTest, TheDialDotIsTheOnlyOneATapLaunchesAtFirst) {
    LevelClock* clock = open<LevelClock>(3);
    frames(1); // the level's first frame
    ASSERT_NE(clock, nullptr);
    // A tap the moment the dial's dot faces the right-hand target strikes it.
    const auto players = clock->getPlayers();
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    for (int i = 0; i < 600 && std::abs(std::fmod(clock->getDial()->getRotation() + 3600, 360.0f) - 90) > 1; ++i)
        frames(1);
    events->touchBegan(0, {640, 360}, 0, 0);
    events->touchEnded(0, {640, 360});
    frames(1);
    EXPECT_TRUE(players[0]->getSwing());
    EXPECT_FALSE(players[1]->getSwing());
    EXPECT_FALSE(players[2]->getSwing());
    seconds(0.5f);
    EXPECT_TRUE(clock->getHandsStarted());
    EXPECT_EQ(clock->getAims().size(), 2u);
    EXPECT_EQ(outcomes.misses, 0);
}

} // namespace
