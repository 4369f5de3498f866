// A level's screen by keys alone: the pause bar's buttons one after the other, the frame that
// shows only once the arrows are used and goes with the pointer, the rating offer's target and
// close button, and Select that stays the finger while nothing is framed.
#include <string>
#include <vector>

#include "game/menus/MainMenu.h"
#include "game/toolkit/KeyFocus.h"
#include "play_scene_fixture.h"
#include "tests/support/FocusFrameBox.h"

namespace {

using engine::KeyCode;
using game::GameDirector;

class PlayKeysTest : public play_test::SceneFixture {
protected:
    void SetUp() override {
        SceneFixture::SetUp();
        game::KeyFocus::setKeysInUse(false);
    }
    static void press(KeyCode key) {
        events()->keyPressed(key);
        events()->keyReleased(key);
    }
    game::PauseLayer* openPause() {
        press(KeyCode::Back);
        frames(30);
        return scene_->getPause();
    }
};

TEST_F(PlayKeysTest, ThePauseBarIsPlayedByKeysAlone) {
    open(5, 10);
    game::PauseLayer* pause = openPause();
    ASSERT_TRUE(pause->getActive());
    game::KeyFocus* focus = scene_->keyFocus();
    ASSERT_EQ(focus, &pause->getFocus());
    EXPECT_FALSE(focus->isShown()) << "the back key alone frames nothing";

    // The first arrow frames the menu button in the middle; then each control in bar order.
    struct Step {
        KeyCode key;
        const char* focused;
    };
    const Step walk[] = {{KeyCode::Right, "menu"},          {KeyCode::Right, "sound"},
                         {KeyCode::Right, "next level"},    {KeyCode::Right, "next level"}, // nothing further
                         {KeyCode::Up, "next level"},       {KeyCode::Left, "sound"},
                         {KeyCode::Left, "menu"},           {KeyCode::Left, "rate"},
                         {KeyCode::Left, "previous level"}, {KeyCode::Down, "previous level"}};
    for (const Step& s : walk) {
        press(s.key);
        EXPECT_EQ(focus->focusedName(), s.focused);
        EXPECT_TRUE(focus->isShown());
    }

    // Select presses the framed button: the previous level, inside the same game scene.
    press(KeyCode::Select);
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 4);
    frames(90); // the levels' exchange
    EXPECT_TRUE(pause->getActive());

    press(KeyCode::Right);
    press(KeyCode::Right);
    press(KeyCode::Right);
    ASSERT_EQ(focus->focusedName(), "sound");
    const int sound = GameDirector::getInstance()->getSoundState();
    press(KeyCode::Select);
    EXPECT_NE(GameDirector::getInstance()->getSoundState(), sound);

    press(KeyCode::Left);
    ASSERT_EQ(focus->focusedName(), "menu");
    press(KeyCode::Select);
    frames(120);
    EXPECT_NE(game::MainMenu::current(), nullptr) << "the menu button leads back to the menu";
}

TEST_F(PlayKeysTest, TheDimmedArrowsAreSkipped) {
    open(0, 0); // the first level, nothing unlocked past it: both arrows dimmed
    game::KeyFocus& focus = openPause()->getFocus();
    press(KeyCode::Left);
    for (KeyCode key : {KeyCode::Left, KeyCode::Left, KeyCode::Right, KeyCode::Right, KeyCode::Right}) {
        press(key);
        EXPECT_NE(focus.focusedName(), "previous level");
        EXPECT_NE(focus.focusedName(), "next level");
    }
    EXPECT_EQ(focus.focusedName(), "sound");
}

TEST_F(PlayKeysTest, WithTheFrameGoneSelectIsTheFingerAgain) {
    open(5, 10);
    game::PauseLayer* pause = openPause();
    press(KeyCode::Right);
    ASSERT_TRUE(pause->getFocus().isShown());
    // The mouse moves: the frame goes, and Select taps the screen's centre, which closes the
    // bar as a tap above it does.
    events()->pointerMoved();
    frames(1);
    EXPECT_FALSE(pause->getFocus().isShown());
    press(KeyCode::Select);
    frames(30);
    EXPECT_FALSE(pause->getActive());
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 5);

    // In play, with the keys in use, Select still holds the finger down at the centre.
    game::KeyFocus::setKeysInUse(true);
    events()->keyPressed(KeyCode::Select);
    EXPECT_TRUE(events()->isKeyTouchDown());
    events()->keyReleased(KeyCode::Select);
    EXPECT_FALSE(events()->isKeyTouchDown());
}

TEST_F(PlayKeysTest, TheRatingOfferIsClosedOrPlayedByKeys) {
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        bool closed;
    };
    const Case cases[] = {
        {"back closes it", {KeyCode::Back}, true},
        {"the close button, framed", {KeyCode::Right, KeyCode::Up, KeyCode::Select}, true},
        {"the target, framed: the tap launches the dot", {KeyCode::Right, KeyCode::Select}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        open(33, 33);
        scene_->didHitAllTargets(level_);
        frames(220); // the offer is up and built
        game::RateLayer* rate = scene_->peekRateLayer();
        ASSERT_NE(rate, nullptr);
        ASSERT_EQ(scene_->keyFocus(), &rate->getFocus());
        for (KeyCode key : c.keys) {
            if (key == KeyCode::Select)
                events()->keyPressed(key);
            else
                press(key);
        }
        EXPECT_EQ(rate->isClosed(), c.closed);
        if (!c.closed) {
            EXPECT_EQ(rate->getFocus().focusedName(), "rate");
            EXPECT_TRUE(events()->isKeyTouchDown());
        }
        events()->keyReleased(KeyCode::Select);
        TearDown();
    }
}

// As in the menu, the pause bar's sound button is framed with its waves.
TEST_F(PlayKeysTest, TheSoundButtonsFrameEnclosesItsWaves) {
    open(5, 10);
    game::PauseLayer* pause = openPause();
    game::KeyFocus& focus = pause->getFocus();
    press(KeyCode::Right);
    press(KeyCode::Right);
    ASSERT_EQ(focus.focusedName(), "sound");
    game::LumButton* sound = pause->getSoundButton();
    const engine::Rect frame = test_support::focusFrameBox(pause);
    for (engine::Node* part : {static_cast<engine::Node*>(sound->getContentSprite()),
                               sound->getSmallWave()->getParent(), sound->getLargeWave()->getParent()})
        EXPECT_TRUE(test_support::encloses(frame, test_support::boxOn(pause, part))) << part->getClassName();
}

} // namespace
