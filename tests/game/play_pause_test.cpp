// The pause bar: its arrows at the ends of the unlocked range, taps on and above the bar,
// the sound button's events, the menu button, and the rate button offline.
#include "game/platform/PlatformManager.h"
#include "play_scene_fixture.h"

namespace {

using engine::Vec2;
using game::GameDirector;
using play_test::Event;

// Drives the pause bar of a running game scene through taps at fixed screen points, then reads
// back the director's state, the stored preferences and the recorded events. A test first calls
// open(index, completed), which sets scene_ and level_, and raises the bar before tapping its
// buttons. Slides, fades and level changes need frames to pass, so the frame counts between steps
// are part of what is checked. Indices count from 0 while events name the level from 1, so index 5
// is reported as level 6.
class PauseTest : public play_test::SceneFixture {
protected:
    // Needs open() first, since scene_ is null until then. The 25 frames outlast the slide; the
    // bar ignores requests while it moves.
    game::PauseLayer* openBar() {
        game::PauseLayer* pause = scene_->getPause();
        pause->show(true, true);
        frames(25);
        return pause;
    }
    // Height of the raised bar's middle: an eighth of 720 is 90, and half of that is 45.
    static float barY() { return 0.125f * 720 / 2; }
};

// "completed" is also the furthest index that may be played: left needs an index above 0, right an
// index below both "completed" and 67.
TEST_F(PauseTest, ArrowsOnlyStepBetweenUnlockedLevels) {
    struct Case { int index, completed; bool left, right; };
    const Case cases[] = {
        {0, 0, false, false},
        {0, 3, false, true},
        {2, 3, true, true},
        {3, 3, true, false},
        {67, 67, true, false},
        {67, 68, true, false}, // no level after the last
    };
    for (const Case& c : cases) {
        // Each case gets a fresh store and director, so no progress or scene carries over from the
        // one before.
        SetUp();
        open(c.index, c.completed);
        game::PauseLayer* pause = scene_->getPause();
        EXPECT_EQ(pause->getLeftArrow()->isActive(), c.left) << c.index << "/" << c.completed;
        EXPECT_EQ(pause->getRightArrow()->isActive(), c.right) << c.index << "/" << c.completed;
        // An arrow that leads nowhere stays faintly visible, at opacity 30 of 255, instead of
        // being hidden.
        EXPECT_EQ(pause->getLeftArrow()->getContentSprite()->getOpacity(), c.left ? 255 : 30);
        EXPECT_EQ(pause->getRightArrow()->getContentSprite()->getOpacity(), c.right ? 255 : 30);
        TearDown();
    }
}

TEST_F(PauseTest, RightArrowSwapsTheLevelInsideTheSameScene) {
    open(1, 2);
    game::PauseLayer* pause = openBar();
    tap(Vec2(1280 - 40, barY()));
    // The index and the stored selection change with the tap itself; the new level is checked only
    // after the frames below.
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 2);
    EXPECT_EQ(prefs()->getIntegerForKey("selected", 0), 2);
    EXPECT_FALSE(pause->getRightArrow()->isActive()); // 2 is the furthest unlocked
    frames(40);
    EXPECT_EQ(GameDirector::getInstance()->getGameScene(), scene_);
    EXPECT_NE(scene_->getLevel(), level_.get());
    EXPECT_TRUE(pause->getActive());
    EXPECT_NEAR(scene_->getLevel()->getScale(), 0.9f, 1e-4); // a level swapped in while paused is shrunk
}

TEST_F(PauseTest, RequestsWhileSlidingAreIgnored) {
    open(3, 5);
    game::PauseLayer* pause = scene_->getPause();
    pause->show(true, true);
    frames(5);
    EXPECT_TRUE(pause->isMoving());
    // Sent 5 frames into the slide, this request is dropped, not queued: 25 frames later the bar
    // is still up.
    pause->show(false, true);
    frames(25);
    EXPECT_TRUE(pause->getActive());
    EXPECT_NEAR(pause->getBar()->getPositionY(), barY(), 1e-3);
}

TEST_F(PauseTest, TapOnTheBarKeepsItOpenAndAboveClosesIt) {
    open(3, 5);
    game::PauseLayer* pause = openBar();
    tap(Vec2(575, barY())); // on the bar between the rate and menu buttons
    frames(25);
    EXPECT_TRUE(pause->getActive());
    tap(Vec2(640, 400));
    frames(25);
    EXPECT_FALSE(pause->getActive());
    EXPECT_EQ(pause->getBackground()->getOpacity(), 0);
}

TEST_F(PauseTest, SoundButtonReportsTheStateBeforeThePress) {
    open(4, 60);
    openBar();
    const Vec2 sound(0.6f * 1280, barY());
    const char* names[] = {"SOUND_AND_MUSIC", "ONLY_SOUND", "NO_MUSIC_NO_SOUND"};
    // A fresh store starts at state 0, so the first tap reports SOUND_AND_MUSIC and leaves state
    // 1.
    for (int state = 0; state < 3; ++state) {
        tap(sound);
        EXPECT_EQ(events_.back(), (Event{"BUTTON_PRESS", names[state], "FROM_5_LEVEL"}));
        EXPECT_EQ(GameDirector::getInstance()->getSoundState(), state + 1);
    }
    const size_t before = events_.size();
    tap(sound); // state 3 sends nothing but still moves on
    EXPECT_EQ(events_.size(), before);
    EXPECT_EQ(GameDirector::getInstance()->getSoundState(), 0);
}

TEST_F(PauseTest, MenuButtonGoesBackToTheMenu) {
    open(5, 6);
    openBar();
    tap(Vec2(640, barY()));
    // Touches stay off during the fade, so a second tap can't start another change.
    EXPECT_FALSE(events()->isTouchEnabled());
    frames(95);
    EXPECT_EQ(events_.back(), (Event{"BUTTON_PRESS", "MENU_BUTTON_PRESS", "FROM_6_LEVEL"}));
    EXPECT_TRUE(events()->isTouchEnabled());
    EXPECT_NE(GameDirector::getInstance()->getMenuLayer(), nullptr);
}

TEST_F(PauseTest, AShotLandingWhileTheMenuFadesKeepsItsOutcomeButNotItsSceneChange) {
    struct Case { bool won; };
    for (const Case c : {Case{true}, Case{false}}) {
        SetUp();
        open(5, 5);
        openBar();
        tap(Vec2(640, barY()));
        frames(30); // the cover is fading in towards the menu
        if (c.won) scene_->didHitAllTargets(level_.get());
        else scene_->playerSwingOutsideScene(level_.get(), nullptr);
        // A miss normally restarts the level after 60 frames, so 120 would reveal a restart that
        // replaced the menu.
        frames(120);
        EXPECT_NE(GameDirector::getInstance()->getMenuLayer(), nullptr) << c.won;
        EXPECT_EQ(GameDirector::getInstance()->getLevelCompleted(), c.won ? 6 : 5);
        EXPECT_EQ(events_.back(), (Event{"BUTTON_PRESS", "MENU_BUTTON_PRESS", "FROM_6_LEVEL"}));
        EXPECT_TRUE(events()->isTouchEnabled());
        TearDown();
    }
}

TEST_F(PauseTest, RateButtonOfflineFlashesTheMessageOnce) {
    open(5, 6);
    game::PauseLayer* pause = openBar();
    setenv("VELLORA_ONLINE", "0", 1);
    const Vec2 rate(0.4f * 1280, barY());
    tap(rate);
    ASSERT_NE(pause->getNoInternetLabel(), nullptr);
    EXPECT_EQ(pause->getNoInternetLabel()->getString(), "No internet connection");
    frames(40);
    // Sampled in mid-flash: a restarted message would fall below this opacity.
    const uint8_t shown = pause->getNoInternetLabel()->getOpacity();
    tap(rate); // the message is not restarted
    EXPECT_GE(pause->getNoInternetLabel()->getOpacity(), shown);
    EXPECT_EQ(countEvents("HEARTS_BUTTON"), 0);
    EXPECT_TRUE(calls("url", "openURL").empty());

    setenv("VELLORA_ONLINE", "1", 1);
    frames(120);
    tap(rate);
    EXPECT_EQ(events_.back(), (Event{"BUTTON_PRESS", "HEARTS_BUTTON", "FROM_PAUSE_AND_LEVEL6"}));
}

// Without a homepage there is nowhere to rate the game: the bar has no rate button, and the
// keys pass from the menu button straight to the arrow.
TEST_F(PauseTest, WithoutAHomepageTheBarHasNoRateButton) {
    // The pages are static and outlive the fixture, so this copy is put back at the end for later
    // tests.
    const game::PlatformManager::Pages kept = game::PlatformManager::pages();
    game::PlatformManager::setPages({"", "", ""});
    open(5, 6);
    game::PauseLayer* pause = openBar();
    EXPECT_FALSE(pause->getRateButton()->isVisible());
    EXPECT_FALSE(pause->getRateButton()->isActive());
    tap(Vec2(0.4f * 1280, barY()));
    EXPECT_TRUE(calls("url", "openURL").empty());
    EXPECT_EQ(countEvents("HEARTS_BUTTON"), 0);
    game::KeyFocus& focus = pause->getFocus();
    events()->keyPressed(engine::KeyCode::Left); // frames the menu button
    events()->keyReleased(engine::KeyCode::Left);
    events()->keyPressed(engine::KeyCode::Left);
    events()->keyReleased(engine::KeyCode::Left);
    // With a rate button, this second Left would stop at "rate" first.
    EXPECT_EQ(focus.focusedName(), "previous level");
    game::PlatformManager::setPages(kept);
}

} // namespace
