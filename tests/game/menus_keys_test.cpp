// The menus by keys alone: from the menu into a level and back through the pause bar, the
// season pages with their locked circles passed over, the settings panel with its
// leaderboards card, and the frame that grows with the picture.
#include <set>
#include <string>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SeasonsPagesController.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/toolkit/KeyFocus.h"
#include "menus_fixture.h"
#include "services/GamesService.h"
#include "tests/support/FocusFrameBox.h"
#include "game/toolkit/LumButton.h"

namespace {

using engine::KeyCode;
using game::GameDirector;
using game::KeyFocus;
using game::MainMenu;

class MenuKeysTest : public menus_test::MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        KeyFocus::setKeysInUse(false);
        services::GamesService::install(services::makeLocalGamesService(""));
    }
    void TearDown() override {
        services::GamesService::install(nullptr);
        MenuFixture::TearDown();
    }
    MainMenu* openMenu(int completed, int selected) {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", completed);
        prefs->setIntegerForKey("selected", selected);
        GameDirector::resetInstance();
        GameDirector::getInstance()->loadMenu();
        frames(120);
        return MainMenu::current();
    }
    static void press(KeyCode key) {
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->keyPressed(key);
        events->keyReleased(key);
    }
    // Presses key until the focus names want; false when it never does.
    static bool moveTo(KeyFocus& focus, KeyCode key, const std::string& want) {
        for (int i = 0; i < 12 && focus.focusedName() != want; ++i) press(key);
        return focus.focusedName() == want;
    }
};

TEST_F(MenuKeysTest, FromTheMenuIntoALevelAndBackByKeysAlone) {
    MainMenu* menu = openMenu(20, 20); // levels 1 to 21 open; the middle page shows 17 to 52
    ASSERT_NE(menu, nullptr);
    KeyFocus& focus = menu->getFocus();
    press(KeyCode::Up);
    EXPECT_EQ(focus.focusedName(), "play");

    // Round the whole page: every circle the focus lands on is an open one of this page.
    std::set<std::string> seen;
    for (KeyCode key : {KeyCode::Up, KeyCode::Up, KeyCode::Up, KeyCode::Up, KeyCode::Up, KeyCode::Up, KeyCode::Left,
                        KeyCode::Left, KeyCode::Left, KeyCode::Right, KeyCode::Right, KeyCode::Right, KeyCode::Right,
                        KeyCode::Down, KeyCode::Down, KeyCode::Down, KeyCode::Down, KeyCode::Down, KeyCode::Down}) {
        press(key);
        seen.insert(focus.focusedName());
    }
    for (const std::string& name : seen) {
        if (name.rfind("level ", 0) != 0) continue;
        const int number = std::stoi(name.substr(6));
        EXPECT_GE(number, 17) << name;
        EXPECT_LE(number, 21) << name << " is locked";
    }
    EXPECT_TRUE(seen.count("level 21"));

    // The first Select on a circle selects it, the second plays it.
    ASSERT_TRUE(moveTo(focus, KeyCode::Up, "level 21"));
    ASSERT_TRUE(moveTo(focus, KeyCode::Left, "level 19"));
    press(KeyCode::Select);
    EXPECT_EQ(GameDirector::getInstance()->getLevelSelected(), 18);
    press(KeyCode::Select);
    frames(200);
    game::GameScene* scene = game::GameScene::getRunning();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(GameDirector::getInstance()->getLevelIndex(), 18);

    // Back opens the pause bar with its menu button framed (the keys are in use); Select
    // leads back to the menu.
    press(KeyCode::Back);
    frames(30);
    ASSERT_TRUE(scene->getPause()->getActive());
    EXPECT_EQ(scene->getPause()->getFocus().focusedName(), "menu");
    EXPECT_TRUE(scene->getPause()->getFocus().isShown());
    press(KeyCode::Select);
    frames(150);
    menu = MainMenu::current();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->getFocus().focusedName(), "play");
    EXPECT_TRUE(menu->getFocus().isShown());
}

TEST_F(MenuKeysTest, TheSettingsPanelByKeysAlone) {
    game::QxUserDefault::getInstance()->setBoolForKey("gplayconnected", true);
    MainMenu* menu = openMenu(20, 20);
    ASSERT_NE(menu, nullptr);
    press(KeyCode::Left); // framed: play
    press(KeyCode::Left);
    ASSERT_EQ(menu->getFocus().focusedName(), "settings");
    press(KeyCode::Select);
    game::Settings* settings = menu->getSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(menu->getFocus().isShown()) << "the panel lies over the menu";
    frames(130); // its buttons have faded in
    KeyFocus& focus = settings->getFocus();
    EXPECT_EQ(focus.focusedName(), "rate");
    EXPECT_TRUE(focus.isShown());
    for (const char* next : {"facebook", "twitter", "leaderboards"}) {
        press(KeyCode::Right);
        EXPECT_EQ(focus.focusedName(), next);
    }
    press(KeyCode::Select);
    ASSERT_TRUE(settings->isLeaderboardsOpen());
    EXPECT_FALSE(focus.isShown()) << "the card covers the row";
    press(KeyCode::Select); // any press closes the card
    EXPECT_FALSE(settings->isLeaderboardsOpen());
    EXPECT_EQ(focus.focusedName(), "leaderboards");

    ASSERT_TRUE(moveTo(focus, KeyCode::Up, "close"));
    press(KeyCode::Select);
    EXPECT_TRUE(settings->isClosing());
    frames(150);
    EXPECT_EQ(menu->getSettings(), nullptr);
    EXPECT_EQ(menu->getFocus().focusedName(), "settings") << "the focus is where it was";
    EXPECT_TRUE(menu->getFocus().isShown());
}

TEST_F(MenuKeysTest, AMouseMoveOrATouchHidesTheFrameAndTheFocusGoesBackToPlay) {
    struct Case {
        const char* what;
        void (*pointer)();
    };
    const Case cases[] = {
        {"the mouse moves", [] { engine::Director::getInstance()->getEventDispatcher()->pointerMoved(); }},
        {"a finger lands where nothing is",
         [] {
             auto* events = engine::Director::getInstance()->getEventDispatcher();
             events->touchBegan(0, {5, 5}, 0, 0);
             events->touchEnded(0, {5, 5});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyFocus::setKeysInUse(false);
        MainMenu* menu = openMenu(20, 20);
        ASSERT_NE(menu, nullptr);
        press(KeyCode::Up);
        press(KeyCode::Left);
        ASSERT_EQ(menu->getFocus().focusedName(), "settings");
        ASSERT_TRUE(menu->getFocus().isShown());
        c.pointer();
        frames(1);
        EXPECT_FALSE(menu->getFocus().isShown());
        EXPECT_EQ(menu->getFocus().focusedName(), "play");
        // The next arrow shows it again, where the focus rests.
        press(KeyCode::Up);
        EXPECT_TRUE(menu->getFocus().isShown());
        EXPECT_EQ(menu->getFocus().focusedName(), "play");
    }
}

// The frame is drawn in the screen's points: on a screen twice as large its line is twice as
// thick, and it goes round the framed button's picture.
TEST_F(MenuKeysTest, TheFrameScalesWithThePicture) {
    float lines[2] = {};
    const engine::Size screens[2] = {{1280, 720}, {2560, 1440}};
    for (int i = 0; i < 2; ++i) {
        startDirector(screens[i]);
        game::SpaceDirector::resetInstance();
        KeyFocus::setKeysInUse(false);
        MainMenu* menu = openMenu(20, 20);
        ASSERT_NE(menu, nullptr);
        press(KeyCode::Up);
        engine::Node* frame = nullptr;
        for (const auto& child : menu->getChildren())
            if (child->getClassName() == "FocusFrame") frame = child.get();
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(frame->isVisible());
        // The bottom bar's thickness, and the whole frame round the play picture.
        lines[i] = frame->getChildren()[0]->getContentSize().height;
        engine::Rect box = frame->getChildren()[0]->getBoundingBox();
        for (const auto& bar : frame->getChildren()) box = box.unionWithRect(bar->getBoundingBox());
        engine::Sprite* picture = menu->getPlayButton()->getContentSprite();
        const engine::Rect play = menu->getWorldToNodeTransform().apply(picture->getNodeToWorldTransform().apply(
            engine::Rect(0, 0, picture->getContentSize().width, picture->getContentSize().height)));
        EXPECT_LT(box.getMinX(), play.getMinX());
        EXPECT_GT(box.getMaxX(), play.getMaxX());
        EXPECT_LT(box.getMinY(), play.getMinY());
        EXPECT_GT(box.getMaxY(), play.getMaxY());
    }
    EXPECT_GT(lines[0], 0);
    EXPECT_NEAR(lines[1] / lines[0], 2.0f, 0.01f);
}

// The sound button's frame went round the speaker alone, cutting through its waves.
TEST_F(MenuKeysTest, TheSoundButtonsFrameEnclosesItsWaves) {
    MainMenu* menu = openMenu(20, 20);
    ASSERT_NE(menu, nullptr);
    KeyFocus& focus = menu->getFocus();
    press(KeyCode::Up);
    ASSERT_TRUE(moveTo(focus, KeyCode::Right, "sound") || moveTo(focus, KeyCode::Down, "sound") ||
                moveTo(focus, KeyCode::Left, "sound"));
    game::LumButton* sound = menu->getSoundButton();
    const engine::Rect frame = test_support::focusFrameBox(menu);
    for (engine::Node* part : {static_cast<engine::Node*>(sound->getContentSprite()),
                               sound->getSmallWave()->getParent(), sound->getLargeWave()->getParent()})
        EXPECT_TRUE(test_support::encloses(frame, test_support::boxOn(menu, part))) << part->getClassName();
}

} // namespace
