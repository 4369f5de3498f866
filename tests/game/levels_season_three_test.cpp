// What the replays of the third season cannot show: the hooks that release players in the
// house and the hand, the darting pupils staying in their eyes, and every level laid out in the
// play frame staying inside it on a 4:3 and on a very wide screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/levels/Level0.h"
#include "game/levels/LevelCatalogue.h"
#include "game/levels/recipes/Recipes.h"
#include "level_fixture.h"

namespace {

using engine::Vec2;

class SeasonThree : public game_test::LevelFixture {
protected:
    game::Level* open(int id, engine::Size frame = {1280, 720}) { return LevelFixture::open<game::Level>(id, frame); }
};

// The house of id 57: a hit that leaves four players arms the second and the third, each time.
TEST_F(SeasonThree, AHitLeavingFourPlayersReleasesTheSecondAndThird) {
    if (!game::findRecipe(57)) GTEST_SKIP() << "the house is not in the catalogue yet";
    open(57);
    const auto all = level->getPlayers();
    ASSERT_EQ(all.size(), 5u);
    ASSERT_TRUE(level->hitTargetCallback);
    struct Case {
        const char* what;
        std::vector<size_t> left; // which of the five are still in the list
        bool released;
    };
    const Case cases[] = {
        {"the first hit", {1, 2, 3, 4}, true},
        {"a later hit finding four again", {0, 2, 3, 4}, true},
        {"five left", {0, 1, 2, 3, 4}, false},
        {"three left", {2, 3, 4}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<engine::Ref<game::Player>> players;
        for (size_t i : c.left) players.push_back(all[i]);
        for (const auto& p : all) p->setActive(false);
        level->setPlayers(players);
        level->hitTargetCallback(level->getAims().front().get(), nullptr);
        for (size_t i = 0; i < players.size(); ++i)
            EXPECT_EQ(players[i]->getIsActive(), c.released && (i == 1 || i == 2)) << "player " << i;
    }
}

// The hand of id 67: the last drop's hit fails the attempt while the innermost ring is whole,
// and frees the riding fire drop once it is broken.
TEST_F(SeasonThree, TheHandFailsWhileTheInnerRingStandsAndFreesTheFireDropOtherwise) {
    struct Case {
        const char* what;
        bool dropsLeft, innerRingLeft;
        int misses;
        bool freed;
    };
    const Case cases[] = {
        {"last drop used, inner ring whole", false, true, 1, false},
        {"last drop used, inner ring broken", false, false, 0, true},
        {"drops still in play", true, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        outcomes = {};
        open(67);
        const auto drops = level->getPlayers();
        ASSERT_EQ(drops.size(), 3u);
        auto aims = level->getAims();
        ASSERT_EQ(aims.size(), 6u);
        ASSERT_EQ(aims[0]->getTag(), 123);
        auto* fire = dynamic_cast<game::Player*>(aims[0]->getParent());
        ASSERT_NE(fire, nullptr);
        EXPECT_EQ(fire->getType(), game::Player::kFireDrop);
        EXPECT_FALSE(fire->getIsActive());
        if (!c.innerRingLeft) aims.erase(aims.begin());
        level->setAims(aims);
        if (!c.dropsLeft) level->setPlayers({});
        ASSERT_TRUE(level->hitTargetCallback);
        level->hitTargetCallback(aims.back().get(), nullptr);
        EXPECT_EQ(outcomes.misses, c.misses);
        const auto players = level->getPlayers();
        const bool freed = players.size() == 1 && players[0].get() == fire;
        EXPECT_EQ(freed, c.freed);
        EXPECT_EQ(fire->getIsActive(), c.freed);
        EXPECT_EQ(static_cast<bool>(level->hitTargetCallback), !c.freed); // freed once, then the hook is gone
    }
}

// The eyes of id 62: each eye's first child path is its iris, which darts about at random; over
// a long watch it never leaves the eye.
TEST_F(SeasonThree, ThePupilsStayInsideTheirEyes) {
    if (!game::findRecipe(62)) GTEST_SKIP() << "the eyes are not in the catalogue yet";
    open(62);
    std::vector<std::pair<const game::Path*, const game::Path*>> eyes; // eye, iris
    const auto paths = level->getPaths();
    for (const auto& p : paths)
        if (auto* eye = dynamic_cast<const game::Path*>(p->getParent()); eye && eye->getParent() == level->getStageFrame())
            eyes.emplace_back(eye, p.get());
    ASSERT_EQ(eyes.size(), 2u);
    std::vector<Vec2> starts;
    for (const auto& [eye, iris] : eyes) starts.push_back(iris->getPosition());
    int moved = 0;
    for (int frame = 0; frame < 60 * 60; ++frame) {
        frames(1);
        for (size_t i = 0; i < eyes.size(); ++i) {
            const auto& [eye, iris] = eyes[i];
            const engine::Size room = eye->getContentSize(), own = iris->getContentSize();
            const Vec2 p = iris->getPosition();
            ASSERT_GE(p.x - 0.5f * own.width, 0) << "frame " << frame;
            ASSERT_LE(p.x + 0.5f * own.width, room.width) << "frame " << frame;
            ASSERT_GE(p.y - 0.5f * own.height, 0) << "frame " << frame;
            ASSERT_LE(p.y + 0.5f * own.height, room.height) << "frame " << frame;
            if (p.distance(starts[i]) > 0.5f) ++moved;
        }
    }
    EXPECT_GT(moved, 0); // they did look about
}

// Everything of the play-frame levels, tracks' dots, players and targets, stays inside the frame
// on screens narrower and wider than 16:9, as built and while it moves.
TEST_F(SeasonThree, PlayFrameLevelsStayInsideTheFrame) {
    const int ids[] = {53, 54, 55, 56, 57, 61, 62, 63, 64, 66, 67, 68};
    const engine::Size screens[] = {{1024, 768}, {2560, 1080}};
    for (const engine::Size screen : screens)
        for (int id : ids) {
            SCOPED_TRACE("id " + std::to_string(id) + " at " + std::to_string(int(screen.width)) + "x" +
                         std::to_string(int(screen.height)));
            open(id, screen);
            const engine::Sprite* frame = level->getStageFrame();
            ASSERT_NE(frame, nullptr);
            const Vec2 low = worldOf(frame) - Vec2(0.5f * frame->getContentSize().width, 0.5f * frame->getContentSize().height);
            const Vec2 high = low + Vec2(frame->getContentSize().width, frame->getContentSize().height);
            const float slack = 1.0f;
            auto inside = [&](const engine::Node* n, const char* what, float when) {
                const Vec2 p = worldOf(n);
                EXPECT_TRUE(p.x >= low.x - slack && p.x <= high.x + slack && p.y >= low.y - slack && p.y <= high.y + slack)
                    << what << " at (" << p.x << ", " << p.y << ") after " << when << " s";
            };
            for (float when : {0.0f, 1.5f, 3.0f, 5.0f}) {
                seconds(when == 0 ? 0 : 1.5f + (when == 5.0f ? 0.5f : 0));
                for (const auto& path : level->getPaths())
                    if (path->isVisible())
                        for (const auto& dot : path->getDots())
                            if (dot->isVisible()) inside(dot.get(), "a dot", when);
                for (const auto& p : level->getPlayers()) inside(p.get(), "a player", when);
                for (const auto& a : level->getAims()) inside(a.get(), "a target", when);
            }
        }
}

} // namespace
