// The mountain: its last strike starts the closing sequence rather than the usual
// completion, only once no target and no dot are left, and taps do nothing from then on.
#include <algorithm>

#include "engine/scene/Label.h"
#include "game/levels/mountain/LevelMountain.h"
#include "level_fixture.h"

namespace {

using game::LevelMountain;

class MountainTest : public game_test::LevelFixture {
protected:
    LevelMountain* openMountain() {
        LevelMountain* mountain = host<LevelMountain>([] { return LevelMountain::createConfigured(); });
        frames(1); // the level's first frame
        return mountain;
    }
    // Strikes aim i with the player at j of the current lists, as the loop does.
    void strike(LevelMountain* m, size_t aim, size_t player) {
        engine::Ref<game::Aim> a = m->getAims()[aim];
        engine::Ref<game::Player> p = m->getPlayers()[player];
        m->removeAim(a);
        m->removePlayer(p);
        m->didHitTarget(a, p);
    }
};

TEST_F(MountainTest, TheLastStrikeStartsTheClosingSequenceNotTheCompletion) {
    LevelMountain* m = openMountain();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->getPlayers().size(), 3u);
    ASSERT_EQ(m->getAims().size(), 3u);

    // Two strikes, then the last target falls while a dot is still left: nothing yet.
    strike(m, 0, 0);
    strike(m, 0, 0);
    engine::Ref<game::Aim> last = m->getAims()[0];
    m->removeAim(last);
    m->didHitTarget(last, m->getPlayers()[0]);
    frames(2);
    EXPECT_EQ(m->getSky(), nullptr);
    EXPECT_EQ(outcomes.finaleStarts, 0);

    // Once that dot is gone too, the next strike's report starts the sequence.
    m->removePlayer(m->getPlayers()[0]);
    engine::CallLog::instance().clear();
    m->didHitTarget(last, nullptr);
    EXPECT_NE(m->getSky(), nullptr);
    EXPECT_EQ(outcomes.finaleStarts, 1);
    seconds(3.3f);
    const auto played = effects();
    EXPECT_NE(std::find(played.begin(), played.end(), "Lensflare_C_2.mp3"), played.end());

    // "Bonus levels" at 22.6 s, the hand-over at 25.6 s, never the usual completion.
    seconds(22.6f - 3.3f + 0.1f);
    bool shown = false;
    for (const auto& child : m->getStageFrame()->getChildren())
        if (auto* label = dynamic_cast<engine::Label*>(child.get())) shown = label->getString() == "Bonus levels";
    EXPECT_TRUE(shown);
    EXPECT_EQ(outcomes.finaleEnds, 0);
    seconds(3.0f);
    EXPECT_EQ(outcomes.finaleEnds, 1);
    EXPECT_EQ(outcomes.completions, 0);
}

TEST_F(MountainTest, TouchesAreIgnoredOnceNoDotIsLeft) {
    LevelMountain* m = openMountain();
    ASSERT_NE(m, nullptr);
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    auto clock = game::QxTouch3D::getInstance();
    for (const auto& p : m->getPlayers()) m->removePlayer(p);
    // A held finger would slow time on any other level.
    events->touchBegan(0, {640, 360}, 0, 0);
    seconds(0.5f);
    EXPECT_FLOAT_EQ(clock->getTimeScale(), 1.0f);
    events->touchEnded(0, {640, 360});
    frames(1);
    EXPECT_EQ(outcomes.misses + outcomes.completions, 0);
}

} // namespace
