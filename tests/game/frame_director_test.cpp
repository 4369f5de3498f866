// The game director: play order, progress rules, scene changes and the sound states.
#include "tests/game/frame_fixture.h"

#include <algorithm>
#include <set>

#include "engine/core/TextureCache.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/VellLayer.h"
#include "game/gameplay/Level.h"
#include "game/play/GameScene.h"

using game::GameDirector;
using game::QxUserDefault;

namespace {

// Drives the one GameDirector without a window and checks it from outside: by the index it
// reports, the class on the running scene, the analytics events, the recorded audio calls and the
// texture cache. Each test starts from an empty settings store and a fresh director, so the index
// and the progress begin at 0. The "selected" and "completed" settings feed the director, and a
// test that seeds one writes it before the call that depends on it. Scene changes and timed
// effects show their result only after frames() has run.
class FrameDirector : public frame_test::FrameFixture {
protected:
    static void setCompleted(int v) { QxUserDefault::getInstance()->setIntegerForKey("completed", v); }
    static int completed() { return QxUserDefault::getInstance()->getIntegerForKey("completed", 0); }

    // The audio calls that change what is heard, as "name arg arg".
    static std::vector<std::string> audible() {
        std::vector<std::string> out;
        for (const auto& r : calls("audio")) {
            // Queries change nothing that is heard, so they are dropped. With position 0, rfind
            // matches only at the start of the name; a call with "get" further in would be kept.
            if (r.call.rfind("get", 0) == 0 || r.call.rfind("is", 0) == 0) continue;
            std::string line = r.call;
            for (const auto& a : r.args) {
                line += ' ';
                if (a.kind == engine::CallArg::Kind::String) line += a.text;
                else if (a.kind == engine::CallArg::Kind::Bool) line += a.flag ? "true" : "false";
                else {
                    char buf[32];
                    // %g rounds to six digits and drops trailing zeros: a full volume prints as 1,
                    // and 0.35 held as a float (0.349999994) still prints as 0.35, the text the
                    // sound cases expect.
                    std::snprintf(buf, sizeof buf, "%g", a.number);
                    line += buf;
                }
            }
            out.push_back(line);
        }
        return out;
    }
};

} // namespace

// An index is a place in the play order, an id is the level standing there. They are not
// interchangeable: index 23 holds id 3 and the last index, 67, holds id 65.
TEST_F(FrameDirector, PlayOrderHoldsEveryIdButEightOnce) {
    auto levels = GameDirector::getInstance()->getLevels();
    ASSERT_EQ(levels.size(), 68u);
    EXPECT_EQ(levels.front(), 0);
    EXPECT_EQ(levels[23], 3);
    EXPECT_EQ(levels[51], 36);
    EXPECT_EQ(levels.back(), 65);
    // The set drops repeats, so 68 entries left means that no id comes twice. Ids 0 to 7 and 9 to
    // 68 make 8 + 60 = 68, which is why the highest id equals the count although counting starts
    // at 0.
    std::set<int> ids(levels.begin(), levels.end());
    EXPECT_EQ(ids.size(), 68u);
    EXPECT_EQ(ids.count(8), 0u);
    EXPECT_EQ(*ids.rbegin(), 68);
}

TEST_F(FrameDirector, LevelIndexStartsAtTheSelectedLevel) {
    // The setting has to be written before the reset: the new director takes its starting index
    // from it, and the one made earlier would not show the 12.
    QxUserDefault::getInstance()->setIntegerForKey("selected", 12);
    GameDirector::resetInstance();
    auto director = GameDirector::getInstance();
    EXPECT_EQ(director->getLevelIndex(), 12);
    EXPECT_EQ(director->getLevelId(), director->getLevels()[12]);
    // Selecting moves the index too, at once and without loading a scene. The later tests rely on
    // this to place the director at a level.
    director->setLevelSelected(3);
    EXPECT_EQ(director->getLevelIndex(), 3);
    EXPECT_EQ(director->getLevelSelected(), 3);
}

TEST_F(FrameDirector, ProgressOnlyGrows) {
    auto director = GameDirector::getInstance();
    EXPECT_FALSE(director->nextLevelUnlocked(0));
    // From level 0 this raises "completed" from 0 to 1, and that stored number is what makes the
    // next level count as unlocked.
    director->unlockNextLevel();
    EXPECT_EQ(completed(), 1);
    EXPECT_TRUE(director->nextLevelUnlocked(0));

    setCompleted(10);
    director->setLevelSelected(4);
    // Finishing an early level again must not take progress back: level 4 lies below the stored
    // 10, so 10 stays.
    director->unlockNextLevel();
    EXPECT_EQ(completed(), 10);
    EXPECT_TRUE(director->nextLevelUnlocked(0));

    // The last level has no next one, however far the progress goes.
    setCompleted(68);
    director->setLevelSelected(67);
    // The argument is 0 as before, yet the answer is now false: it depends on the selected level
    // as well as on the stored progress.
    EXPECT_FALSE(director->nextLevelUnlocked(0));
    director->unlockNextLevel();
    EXPECT_EQ(completed(), 68);
}

TEST_F(FrameDirector, LevelAvailableChecksOnlyTheRange) {
    auto director = GameDirector::getInstance();
    // Progress is still 0 here and index 40 is available all the same, so this is no test for a
    // locked level. The valid range is 0 to 67, and the cases stand on both sides of each end.
    const std::pair<int, bool> cases[] = {{-1, false}, {0, true}, {40, true}, {67, true}, {68, false}};
    for (auto [index, available] : cases) EXPECT_EQ(director->levelAvailable(index), available) << index;
}

TEST_F(FrameDirector, LoadLevelOpensAGameSceneAndReportsTheStart) {
    auto director = GameDirector::getInstance();
    director->loadLevel(4);
    frames(2);
    EXPECT_EQ(director->getLevelIndex(), 4);
    EXPECT_EQ(screen(), "GameScene");
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].category, "LEVEL");
    EXPECT_EQ(events_[0].action, "LEVEL_STARTED");
    // The reported label counts from 1, so index 4 is sent as "5".
    EXPECT_EQ(events_[0].label, "5");
    EXPECT_EQ(director->getLevelSelected(), 0); // the caller selects
    EXPECT_EQ(director->getMenuLayer(), nullptr);

    // An index just outside either end is refused whole: the current index stays 4 and no start is
    // reported.
    for (int bad : {-1, 68}) director->loadLevel(bad);
    EXPECT_EQ(director->getLevelIndex(), 4);
    EXPECT_EQ(events_.size(), 1u);

    // A restart counts as a new start and sends a second event with the same label.
    director->restartLevel();
    frames(1);
    ASSERT_EQ(events_.size(), 2u);
    EXPECT_EQ(events_[1].label, "5");
}

TEST_F(FrameDirector, NextLevelAfterTheLastOpensTheMenu) {
    auto director = GameDirector::getInstance();
    // Starting one before the end covers both outcomes of loadNextLevel: 66 goes on to 67, and
    // from 67 there is nothing left but the menu.
    director->loadLevel(66);
    frames(1);
    director->loadNextLevel();
    frames(1);
    EXPECT_EQ(director->getLevelIndex(), 67);
    EXPECT_EQ(events_.back().label, "68");
    director->loadNextLevel();
    frames(1);
    EXPECT_EQ(screen(), "MainMenu");
    EXPECT_NE(director->getMenuLayer(), nullptr);
    // Going to the menu leaves the index on the last level; it does not wrap round to 0.
    EXPECT_EQ(director->getLevelIndex(), 67);
    // The game scene is gone with its scene: neither the director nor a new level may point at it.
    EXPECT_EQ(director->getGameScene(), nullptr);
    // The Ref holds the level for the length of the checks, as no scene owns it here. The argument
    // is an id, not an index.
    engine::Ref<game::Level> level = director->getLevelById(0);
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getLevelDelegate(), nullptr);
}

TEST_F(FrameDirector, MenuUncoversSlowerAsTheFirstScene) {
    auto director = GameDirector::getInstance();
    director->loadMenu();
    frames(1);
    game::VellLayer* menu = director->getMenuLayer();
    ASSERT_NE(menu, nullptr);
    frames(128); // 2.0 s and a little: the first menu takes 2.5 s
    EXPECT_TRUE(menu->getFadeBackground()->isVisible());
    // At 60 frames a second the total is now 169 frames, about 2.8 s and past the 2.5 s. The check
    // before it, at about 2.15 s, would fail if the first menu used a 2.0 s fade.
    frames(40);
    EXPECT_FALSE(menu->getFadeBackground()->isVisible());
}

TEST_F(FrameDirector, PauseBarSwitchesStayInThePlayOrder) {
    auto director = GameDirector::getInstance();
    // No game scene is open in this test, so the switches act on the numbers alone. Before index 0
    // there is no level, and the call leaves everything as it was.
    director->switchPausePreviousLevel();
    EXPECT_EQ(director->getLevelIndex(), 0);
    EXPECT_EQ(director->getLevelSelected(), 0);
    // A real swap turns touches off while it runs. A refused one must not, since no swap would
    // follow to turn them on again.
    EXPECT_TRUE(engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled());

    director->setLevelSelected(67);
    director->switchPauseNextLevel();
    EXPECT_EQ(director->getLevelIndex(), 67);

    director->setLevelSelected(10);
    director->switchPausePreviousLevel();
    EXPECT_EQ(director->getLevelIndex(), 9);
    // Unlike loadLevel, a switch moves the selection along with the index.
    EXPECT_EQ(director->getLevelSelected(), 9);
    director->switchPauseNextLevel();
    EXPECT_EQ(director->getLevelIndex(), 10);
    EXPECT_EQ(director->getLevelSelected(), 10);
    EXPECT_TRUE(events_.empty()); // a swap is not a level start
}

TEST_F(FrameDirector, PauseBarSwapsOnlyTheLevel) {
    auto director = GameDirector::getInstance();
    // Both calls are needed: loadLevel leaves the selection alone, and the switch has to start
    // from 5 in both numbers.
    director->setLevelSelected(5);
    director->loadLevel(5);
    frames(130);
    game::GameScene* scene = director->getGameScene();
    ASSERT_NE(scene, nullptr);
    game::Level* before = scene->getLevel();
    ASSERT_NE(before, nullptr);
    auto* touch = engine::Director::getInstance()->getEventDispatcher();

    director->switchPauseNextLevel();
    // The numbers move at once, while the old level stays in the scene until it is covered. In
    // between, the index already names a level that is not shown yet.
    EXPECT_EQ(director->getLevelIndex(), 6);
    EXPECT_EQ(director->getLevelSelected(), 6);
    EXPECT_FALSE(touch->isTouchEnabled());
    frames(20); // the old level is covered over 0.25 s and waits 0.1 s more
    EXPECT_EQ(scene->getLevel(), before);
    // At 60 frames a second, 20 frames are 0.333 s, just short of 0.25 + 0.1 = 0.35 s, and 22
    // frames are 0.367 s, just past it. The swap is thus pinned to within two frames.
    frames(2);
    game::Level* after = scene->getLevel();
    EXPECT_NE(after, before);
    ASSERT_NE(after, nullptr);
    // The new level must be tied in like the first one: child of the scene, reporting to it, and
    // found under the level tag.
    EXPECT_EQ(after->getParent(), scene);
    EXPECT_EQ(after->getLevelDelegate(), scene);
    EXPECT_EQ(scene->getChildByTag(game::GameScene::kLevelTag), after);
    // Touches stay off beyond the swap itself and come back within the next 16 frames.
    EXPECT_FALSE(touch->isTouchEnabled());
    frames(16);
    EXPECT_TRUE(touch->isTouchEnabled());
    EXPECT_EQ(director->getGameScene(), scene);
    EXPECT_EQ(events_.size(), 1u); // only the first opening counts as a start
}

TEST_F(FrameDirector, SoundStatesAsTheAudioEngineHearsThem) {
    auto director = GameDirector::getInstance();
    struct Case { int state; std::vector<std::string> calls; };
    const Case cases[] = {
        {0, {"setBackgroundMusicVolume 0.35", "setEffectsVolume 1", "playBackgroundMusic minamb_v3.3.mp3 true"}},
        // Music keeps running, silent.
        {1, {"setBackgroundMusicVolume 0", "setEffectsVolume 1"}},
        {2, {"setBackgroundMusicVolume 0", "setEffectsVolume 0"}},
        {0, {"setBackgroundMusicVolume 0.35", "setEffectsVolume 1", "playBackgroundMusic minamb_v3.3.mp3 true"}},
        {3, {"setBackgroundMusicVolume 0.35", "setEffectsVolume 1",
             "playBackgroundMusic Vellora_Level_Pack2.mp3 true"}},
        {7, {}},
    };
    // The cases run in order on one director, so the second 0 follows the silent state 2 and shows
    // that coming back sets both volumes and starts the track again.
    for (const auto& c : cases) {
        engine::CallLog::instance().clear();
        director->setSoundState(c.state);
        // The whole sequence is compared, so the order counts too: volumes are set before the
        // music starts.
        EXPECT_EQ(audible(), c.calls) << "state " << c.state;
        // A state without a case of its own, such as 7, causes no audio call but is still kept and
        // reported.
        EXPECT_EQ(director->getSoundState(), c.state);
    }
}

TEST_F(FrameDirector, SoundsArePreloadedMusicFirst) {
    GameDirector::getInstance()->preloadSounds();
    const auto heard = audible();
    // Two music tracks, the button click, eight hit sounds at places 3 to 10 and eight more
    // effects at 11 to 18 make 19.
    ASSERT_EQ(heard.size(), 19u);
    EXPECT_EQ(heard[0], "preloadBackgroundMusic minamb_v3.3.mp3");
    EXPECT_EQ(heard[1], "preloadBackgroundMusic Vellora_Level_Pack2.mp3");
    EXPECT_EQ(heard[2], "preloadEffect play_button_click.mp3");
    EXPECT_EQ(heard[3], "preloadEffect hit_0_0.mp3");
    EXPECT_EQ(heard[10], "preloadEffect hit_0_7.mp3");
    EXPECT_EQ(heard[18], "preloadEffect complete_space_planet_appear.mp3");

    engine::CallLog::instance().clear();
    GameDirector::getInstance()->playSound("hit_0_3.mp3");
    EXPECT_EQ(audible(), std::vector<std::string>{"playEffect hit_0_3.mp3 false 1 0 1"});
}

TEST_F(FrameDirector, StartUpPicturesAreInTheCacheAfterTheFirstFrames) {
    GameDirector::getInstance()->preloadAssets();
    auto* cache = engine::Director::getInstance()->getTextureCache();
    const char* const files[] = {"circle_big.png",     "circle_gradiented.png", "glow.png",           "last_planet.png",
                                 "mountains_mask.png", "MainMenu/logo.png",     "MainMenu/opacity.png"};
    // The launch decodes none of them; the frames after it do, one a frame.
    EXPECT_EQ(cache->getTextureForKey("last_planet.png"), nullptr);
    // Seven files at one a frame take seven frames; the eighth is a spare.
    frames(static_cast<int>(std::size(files)) + 1);
    for (const char* file : files) {
        engine::Texture* texture = cache->getTextureForKey(file);
        ASSERT_NE(texture, nullptr) << file;
        // An entry in the cache is not enough, as it may still be a placeholder; this asks for the
        // decoded picture.
        EXPECT_FALSE(texture->isPlaceholder()) << file;
    }
}

TEST_F(FrameDirector, GamesServiceConnectionIsRemembered) {
    auto director = GameDirector::getInstance();
    // The fixture installs the recording service before it resets the directors, so the new
    // director registers with this one.
    ASSERT_EQ(games_->listener, director.get());
    // Reads the stored setting afresh at each call, so the checks see what was written and not a
    // copy in the director.
    auto connected = [] { return QxUserDefault::getInstance()->getBoolForKey("gplayconnected", false); };
    director->onConnectionStatusChanged(services::GamesService::kDisconnected);
    EXPECT_FALSE(connected());
    director->onConnectionStatusChanged(1);
    EXPECT_FALSE(connected());
    director->onConnectionStatusChanged(services::GamesService::kConnected);
    EXPECT_TRUE(connected());
    EXPECT_FALSE(engine::KeyValueStore::getInstance()->isDirty()); // flushed at once
}
