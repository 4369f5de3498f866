// One-switch play on the menus: the scan frames each control that can be pressed in turn at
// its rate, the one switch (a key or a touch anywhere) presses the framed control and never
// what lies under the pointer, and the settings panel's own options are scanned and pressed
// like every other control.
#include <string>
#include <vector>

#include <SDL.h>

#include "engine/core/Director.h"
#include "engine/core/KeyBindings.h"
#include "game/access/AccessSettings.h"
#include "game/access/Scanner.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/menus/AccessOptions.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/toolkit/KeyFocus.h"
#include "menus_fixture.h"

namespace {

using engine::KeyCode;
using game::Access;
using game::GameDirector;
using game::KeyFocus;
using game::MainMenu;
using game::QxButton;

class ScanTest : public menus_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        KeyFocus::setKeysInUse(false);
        Access::load(); // the fresh store: every setting off
        game::Scanner::install();
    }
    void TearDown() override {
        Access::load();
        MenuFixture::TearDown();
    }
    MainMenu* openMenu(int completed) {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", completed);
        prefs->setIntegerForKey("selected", completed);
        GameDirector::resetInstance();
        GameDirector::getInstance()->loadMenu();
        frames(120);
        return MainMenu::current();
    }
    // The settings panel over the menu, its buttons faded in.
    game::Settings* openSettings() {
        MainMenu* menu = openMenu(2);
        if (!menu) return nullptr;
        menu->didSelectSettings();
        frames(130);
        return menu->getSettings();
    }
    static void select() {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->keyPressed(KeyCode::Select);
        events->keyReleased(KeyCode::Select);
    }
    // Steps the scan until it frames want, at most two rounds of the screen; false when it
    // never does.
    bool scanTo(KeyFocus& focus, const std::string& want) {
        const int step = Access::get().scanStepFrames();
        for (int i = 0; i < 2 * static_cast<int>(focus.items().size()) + 2 && focus.focusedName() != want; ++i)
            frames(step);
        return focus.focusedName() == want && focus.isShown();
    }
};

TEST_F(ScanTest, TheFrameStepsByItselfAtTheChosenRateOverWhatCanBePressed) {
    struct Case {
        int ms;
        int frames; // of one step
    };
    for (const Case c : {Case{750, 45}, Case{1500, 90}, Case{3000, 180}}) {
        SCOPED_TRACE(c.ms);
        Access::setScanStep(c.ms);
        ASSERT_EQ(Access::get().scanStepFrames(), c.frames);
        MainMenu* menu = openMenu(2); // levels 1 to 3 open, the rest of the page locked
        ASSERT_NE(menu, nullptr);
        KeyFocus& focus = menu->getFocus();
        ASSERT_TRUE(focus.isShown()) << "scanning frames a control at once";
        // Frame by frame: it moves every step's frames, and only then.
        std::vector<std::string> seen;
        std::vector<int> movedAt;
        std::string last = focus.focusedName();
        for (int f = 0; f < 12 * c.frames; ++f) {
            frames(1);
            if (focus.focusedName() == last) continue;
            last = focus.focusedName();
            seen.push_back(last);
            movedAt.push_back(f);
        }
        ASSERT_GE(movedAt.size(), 11u);
        for (size_t i = 1; i < movedAt.size(); ++i) EXPECT_EQ(movedAt[i] - movedAt[i - 1], c.frames);
        for (const std::string& name : seen) {
            EXPECT_NE(name, "level 4") << "a locked level is passed over";
            EXPECT_NE(name, "previous season") << "a dimmed arrow is passed over";
        }
        // Round the screen and back: the order comes again.
        auto at = std::find(seen.begin() + 1, seen.end(), seen.front());
        ASSERT_NE(at, seen.end());
        const size_t round = static_cast<size_t>(at - seen.begin());
        for (size_t i = 0; i + round < seen.size(); ++i) EXPECT_EQ(seen[i], seen[i + round]);
        for (const char* name : {"level 1", "level 3", "settings", "play", "sound"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
    }
}

TEST_F(ScanTest, TheSwitchPressesTheFramedControlWhereverItTouches) {
    Access::setScanStep(750);
    MainMenu* menu = openMenu(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(scanTo(menu->getFocus(), "settings"));
    // A touch on the play button's very spot: the framed settings open, no level starts.
    tap({640, 0.2f * 720});
    game::Settings* settings = menu->getSettings();
    ASSERT_NE(settings, nullptr);
    frames(150);
    EXPECT_EQ(game::GameScene::getRunning(), nullptr);

    // The settings' own options are scanned and pressed like the row; each press steps the
    // setting on and the text says so.
    KeyFocus& focus = settings->getFocus();
    ASSERT_TRUE(scanTo(focus, "speed"));
    select();
    EXPECT_EQ(Access::get().pace, 85);
    EXPECT_EQ(settings->getAccessOptions()->textOf("speed"), "Speed: 85 %");
    EXPECT_EQ(game::QxUserDefault::getInstance()->getIntegerForKey("pace", 100), 85);
    EXPECT_DOUBLE_EQ(engine::Director::getInstance()->getScheduler()->getPace(), 0.85);
    ASSERT_TRUE(scanTo(focus, "scanning"));
    tap({5, 5});
    EXPECT_EQ(Access::get().scanStepMs, 1000);
    EXPECT_EQ(settings->getAccessOptions()->textOf("scanning"), "Scanning: 1 s");
    for (const char* name : {"slow motion", "high contrast", "reduced motion", "keys", "close"})
        EXPECT_TRUE(scanTo(focus, name)) << name;
    select();
    frames(200); // the panel fades at the new pace
    EXPECT_EQ(menu->getSettings(), nullptr);
    EXPECT_TRUE(menu->getFocus().isShown());
}

TEST_F(ScanTest, TheSettingsOwnLinesAreReachedByTheArrowsToo) {
    game::Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    KeyFocus& focus = settings->getFocus();
    auto press = [](KeyCode key) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->keyPressed(key);
        events->keyReleased(key);
    };
    press(KeyCode::Down); // the frame shows on the row's first picture
    ASSERT_EQ(focus.focusedName(), "rate");
    std::vector<std::string> seen;
    for (KeyCode key : {KeyCode::Down, KeyCode::Right, KeyCode::Right, KeyCode::Down, KeyCode::Left, KeyCode::Left}) {
        press(key);
        seen.push_back(focus.focusedName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"speed", "scanning", "slow motion", "keys", "reduced motion",
                                              "high contrast"}));
    select();
    EXPECT_TRUE(Access::get().highContrast);
    EXPECT_EQ(settings->getAccessOptions()->textOf("high contrast"), "High contrast: on");
    press(KeyCode::Up);
    press(KeyCode::Up);
    EXPECT_EQ(focus.focusedName(), "rate") << "and back up to the row";
}

TEST_F(ScanTest, TheKeysOptionTakesTheNextPressesForTheTapBackAndMenu) {
    game::Settings* settings = openSettings();
    ASSERT_NE(settings, nullptr);
    game::AccessOptions* options = settings->getAccessOptions();
    EXPECT_EQ(options->textOf("keys"), "Keys: Space · Escape · F1");
    QxButton* keys = nullptr;
    for (const auto& [button, name] : options->buttons())
        if (std::string(name) == "keys") keys = button;
    ASSERT_NE(keys, nullptr);
    keys->press();
    EXPECT_EQ(options->textOf("keys"), "Press the key for tap");
    auto& bindings = engine::KeyBindings::get();
    EXPECT_TRUE(bindings.offerCapture(SDLK_q, engine::KeyBindings::kNoButton));
    EXPECT_EQ(options->textOf("keys"), "Press the key for back");
    EXPECT_TRUE(bindings.offerCapture(engine::KeyBindings::kNoKey, SDL_CONTROLLER_BUTTON_Y));
    EXPECT_TRUE(bindings.offerCapture(SDLK_m, engine::KeyBindings::kNoButton));
    EXPECT_FALSE(bindings.isCapturing()) << "three presses, three roles";
    EXPECT_EQ(options->textOf("keys"), "Keys: Q · Escape · M");
    EXPECT_EQ(bindings.roleOfKey(SDLK_q), engine::KeyRole::Tap);
    EXPECT_EQ(bindings.roleOfButton(SDL_CONTROLLER_BUTTON_Y), engine::KeyRole::Back);
    EXPECT_EQ(bindings.roleOfKey(SDLK_m), engine::KeyRole::Menu);

    // Closing the panel halfway through a choice lets the waiting go.
    keys->press();
    EXPECT_TRUE(bindings.isCapturing());
    settings->onCloseButtonPress(nullptr);
    EXPECT_FALSE(bindings.isCapturing());
    bindings.reset();
}

TEST_F(ScanTest, EachAttemptBeginsWithAStepOnThePauseButtonForAPlayerWhoCannotHold) {
    Access::setScanStep(750);
    MainMenu* menu = openMenu(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(scanTo(menu->getFocus(), "play"));
    select();
    // Frame by frame into the level: once it can be touched, the pause button is framed.
    game::GameScene* scene = nullptr;
    std::string screen;
    for (int i = 0; i < 400 && screen != "level"; ++i) {
        frames(1);
        scene = game::GameScene::getRunning();
        game::Scanner::screenFocus(&screen);
    }
    ASSERT_EQ(screen, "level");
    KeyFocus* offer = game::Scanner::screenFocus();
    ASSERT_NE(offer, nullptr);
    EXPECT_EQ(offer->focusedName(), "pause");
    EXPECT_TRUE(offer->isShown());
    // A touch anywhere now opens the pause bar and launches nothing.
    tap({100, 600});
    frames(30);
    ASSERT_TRUE(scene->getPause()->getActive());
    ASSERT_TRUE(scanTo(scene->getPause()->getFocus(), "resume"));
    select();
    frames(40);
    EXPECT_FALSE(scene->getPause()->getActive());
    // The step is over: the switch is the finger again, for the rest of the attempt.
    EXPECT_EQ(game::Scanner::screenFocus(), nullptr);

    // With the step gone by unused, play goes on as ever.
    game::GameDirector::getInstance()->loadLevel(1);
    for (int i = 0; i < 400 && game::Scanner::screenFocus() == nullptr; ++i) frames(1);
    ASSERT_NE(game::Scanner::screenFocus(), nullptr);
    frames(Access::get().scanStepFrames());
    EXPECT_EQ(game::Scanner::screenFocus(), nullptr);
}

TEST_F(ScanTest, InALevelTheSwitchIsTheFingerAndALongHoldOpensThePauseBar) {
    Access::setScanStep(1000);
    MainMenu* menu = openMenu(2);
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(scanTo(menu->getFocus(), "play"));
    select();
    frames(200);
    game::GameScene* scene = game::GameScene::getRunning();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->getPause()->getActive());
    EXPECT_EQ(game::Scanner::screenFocus(), nullptr) << "nothing is scanned in play";

    auto* events = engine::Director::getInstance()->getEventDispatcher();
    // A short press is a tap of the finger, and no more.
    events->keyPressed(KeyCode::Select);
    frames(game::Scanner::kLongPressFrames - 10);
    events->keyReleased(KeyCode::Select);
    frames(30);
    scene = game::GameScene::getRunning();
    ASSERT_NE(scene, nullptr);
    EXPECT_FALSE(scene->getPause()->getActive());
    frames(300); // the dot it launched has missed, and the level has opened again

    // Held on: the frames of the level opening again (the dot missed) do not count.
    events->keyPressed(KeyCode::Select);
    int held = 0;
    for (; held < 600; ++held) {
        scene = game::GameScene::getRunning();
        if (scene && scene->getPause()->getActive()) break;
        frames(1);
    }
    EXPECT_GE(held, game::Scanner::kLongPressFrames);
    ASSERT_NE(scene, nullptr);
    ASSERT_TRUE(scene->getPause()->getActive());
    EXPECT_FLOAT_EQ(engine::Director::getInstance()->getScheduler()->getTimeScale(), 1.0f) << "no longer slowed";
    events->keyReleased(KeyCode::Select);
    frames(30);
    // The pause bar's scan reaches the button that puts it away, and the menu.
    KeyFocus& focus = scene->getPause()->getFocus();
    EXPECT_EQ(focus.focusedName(), "menu");
    ASSERT_TRUE(scanTo(focus, "resume"));
    select();
    frames(40);
    EXPECT_FALSE(scene->getPause()->getActive());
}

TEST_F(ScanTest, WithScanningOffATouchIsATouchAndTheFrameWaitsForTheArrows) {
    MainMenu* menu = openMenu(2);
    ASSERT_NE(menu, nullptr);
    frames(400);
    EXPECT_FALSE(menu->getFocus().isShown());
    tap({640, 0.2f * 720}); // play
    frames(200);
    game::GameScene* scene = game::GameScene::getRunning();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->keyFocus(), nullptr) << "in play nothing takes the keys";
    EXPECT_EQ(game::Scanner::screenFocus(), nullptr);
}

} // namespace
