// The main menu driven frame by frame: the ring's move, where pages park after a turn, and
// the settings panel's buttons while it closes.
#include <algorithm>
#include <vector>

#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SpaceDirector.h"
#include "game/menus/LeaderboardsPanel.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SeasonPage.h"
#include "game/menus/SeasonsPagesController.h"
#include "game/menus/Settings.h"
#include "game/platform/PlatformManager.h"
#include "game/toolkit/LumButton.h"
#include "menus_fixture.h"
#include "services/GamesService.h"

namespace {

using engine::Vec2;
using game::MainMenu;
using game::SeasonsPagesController;

// The scene graph owns the menu each test works on. The pointers that open() and the menu's
// getters give stay good only while that scene runs, so a test that changes scene or resets the
// Director must fetch them again.
class MainMenuTest : public menus_test::MenuFixture {
protected:
    // Both preferences are written before GameDirector is reset and the scene is built, so nothing
    // created from here on can have read the previous test's values. The two numbers count levels
    // from zero: selected 20 is level 21 to the player.
    MainMenu* open(int completed, int selected) {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", completed);
        prefs->setIntegerForKey("selected", selected);
        game::GameDirector::resetInstance();
        auto scene = MainMenu::createScene();
        engine::Director::getInstance()->runWithScene(scene);
        // The times in the tests count from after these two frames. The frame counts throughout
        // take 60 frames to the second.
        frames(2);
        // The cast is unchecked and the tag is the sole link between the scene and the menu: with
        // no child of that tag the result is null, and the tests use it without a check.
        return static_cast<MainMenu*>(scene->getChildByTag(MainMenu::kMenuTag));
    }
    // A node's position is in its parent's space, so the parent does the converting. The node must
    // have a parent, and the result is its anchor point on the screen, ready to be used as a touch
    // position.
    static Vec2 worldOf(engine::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
    // The ring is a child of the circle's tile, so its opacity and scale can be read apart from
    // the tile's own. A tile with no such child gives null, which the callers do not test for.
    static engine::Node* ringOf(const game::MainMenuCircleButton& c) {
        return c.tile->getChildByTag(SeasonsPagesController::kRingTag);
    }
};

TEST_F(MainMenuTest, TheRingMovesToTheTappedCircle) {
    MainMenu* menu = open(5, 0);
    const auto& circles = menu->getSeasonsPages()->getCircles();
    // A fatal check, because the fixed indexes below would read past the end of a shorter list.
    // The pages hold 16, 36 and 16 circles, which makes 68.
    ASSERT_EQ(circles.size(), 68u);
    // Taken from the circle's record, not from the ring node, since the node's own scale changes
    // during the animation. The finished ring is compared with this value below.
    const float restingScale = circles[3].ringScale;
    EXPECT_EQ(ringOf(circles[0])->getOpacity(), 255);
    EXPECT_EQ(ringOf(circles[3])->getOpacity(), 0);

    auto* events = engine::Director::getInstance()->getEventDispatcher();
    // The choice is made when the finger goes down: the two checks that follow pass before a frame
    // has run and before the finger is lifted at the end of the test.
    events->touchBegan(0, worldOf(circles[3].tile), 0, 0);
    EXPECT_EQ(game::GameDirector::getInstance()->getLevelSelected(), 3);
    EXPECT_EQ(menu->getSeasonsPages()->getCurrentLevel(), 3);
    frames(5);
    // Halfway through its 0.18 s the new ring is still growing in.
    EXPECT_GT(ringOf(circles[3])->getOpacity(), 0);
    EXPECT_LT(ringOf(circles[3])->getOpacity(), 255);
    // Twelve frames since the touch, or 0.2 s, so the 0.18 s growth is over and the ring must be
    // fully opaque at its resting scale.
    frames(7);
    EXPECT_EQ(ringOf(circles[3])->getOpacity(), 255);
    EXPECT_FLOAT_EQ(ringOf(circles[3])->getScaleX(), restingScale);
    // Twenty frames since the touch, 0.33 s. The old ring has to be gone by then, and it is left
    // at half scale, not at the scale it had while shown.
    frames(8);
    EXPECT_EQ(ringOf(circles[0])->getOpacity(), 0);
    EXPECT_FLOAT_EQ(ringOf(circles[0])->getScaleX(), 0.5f);
    events->touchEnded(0, worldOf(circles[3].tile));
    // Selecting moves only the ring: the circle's state stays open until the menu is rebuilt.
    EXPECT_EQ(menu->getSeasonsPages()->getStateByGridTile(circles[3].tile), 1);
    // A null tile is a permitted argument and gives 0, a value distinct from the 1 of an open
    // circle and the 3 of a locked one.
    EXPECT_EQ(menu->getSeasonsPages()->getStateByGridTile(nullptr), 0);
}

// The pages are grids of 4 × 4, 6 × 6 and 4 × 4, starting at levels 0, 16 and 52. Level 21 is the
// sixth of the middle page (21 - 16 = 5), so column 5 of the top row, y = 5. Level 51 is its last
// (51 - 16 = 35), so column 5 of the bottom row, y = 0.
TEST_F(MainMenuTest, CirclesAreNumberedByPageThenReadingOrder) {
    MainMenu* menu = open(67, 0);
    const auto& circles = menu->getSeasonsPages()->getCircles();
    ASSERT_EQ(circles.size(), 68u);
    struct Case {
        int level, x, y;
    };
    // Row 0 is the bottom row, so a page's first circle is its top-left one.
    for (const Case c : {Case{0, 0, 3}, Case{15, 3, 0}, Case{16, 0, 5}, Case{21, 5, 5}, Case{51, 5, 0}, Case{52, 0, 3},
                         Case{67, 3, 0}}) {
        // The index in the list and the level number have to agree, as the other tests pick a
        // circle by level with circles[level].
        EXPECT_EQ(circles[c.level].level, c.level);
        EXPECT_EQ(circles[c.level].tile->getCoordsX(), c.x) << c.level;
        EXPECT_EQ(circles[c.level].tile->getCoordsY(), c.y) << c.level;
    }
}

TEST_F(MainMenuTest, TurnedPagesParkOutsideTheWindow) {
    struct Case {
        const char* name;
        // The stored choice decides the page the menu opens on: 0 lies on the first page, 20 on
        // the middle one and 60 on the last.
        int selected;
        game::LUMBUTTON::TYPE arrow;
        int newPage, oldPage;
        // The window spans 0 to P and the page in view is centred at P / 2. A turned page rests
        // 1.5 P from there: P / 2 - 1.5 P = -P after a forward turn, P / 2 + 1.5 P = 2 P after a
        // turn back.
        float oldParkX; // × P, in the controller's space
    };
    const Case cases[] = {
        {"forward from the first page", 0, game::LUMBUTTON::RIGHT_ARROW, 1, 0, -1.0f},
        {"forward from the middle page", 20, game::LUMBUTTON::RIGHT_ARROW, 2, 1, -1.0f},
        {"back from the last page", 60, game::LUMBUTTON::LEFT_ARROW, 1, 2, 2.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MainMenu* menu = open(10, c.selected);
        SeasonsPagesController* pages = menu->getSeasonsPages();
        const float P = pages->getContentSize().width;
        game::LumButton* arrow = c.arrow == game::LUMBUTTON::LEFT_ARROW ? menu->getLeftArrow() : menu->getRightArrow();
        menu->didSelectArrow(arrow);
        // Touches go off within the call itself, before a frame runs, so no second turn can be
        // started by a finger while the pages slide. After 70 frames, about 1.17 s, they must be
        // on again.
        EXPECT_FALSE(engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled());
        frames(70);
        EXPECT_TRUE(engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled());
        EXPECT_EQ(pages->getCurrentPage(), c.newPage);
        // The pages are themselves tiles of a grid one row high, so a page's number is its column
        // and the row is 0.
        auto* newPage = static_cast<game::SeasonPage*>(pages->getTileByCoords(c.newPage, 0));
        auto* oldPage = static_cast<game::SeasonPage*>(pages->getTileByCoords(c.oldPage, 0));
        EXPECT_NEAR(newPage->getPositionX(), P / 2, 1e-3);
        EXPECT_NEAR(oldPage->getPositionX(), c.oldParkX * P, 1e-3);
        EXPECT_NEAR(oldPage->getPositionY(), P / 2, 1e-3);
        // Being outside the window is not enough: the circles of the parked page must have faded
        // out as well.
        for (const auto& circle : oldPage->getGrid()->getTiles())
            EXPECT_EQ(circle->getOpacity(), 0);
        // The page that came in ends with two levels of opacity. A locked circle (state 3) stops
        // at 100, so fading the whole page to 255 would lose the difference between locked and
        // open.
        for (const auto& circle : newPage->getGrid()->getTiles()) {
            const bool locked = pages->getStateByGridTile(circle.get()) == 3;
            EXPECT_EQ(circle->getOpacity(), locked ? 100 : 255);
        }
        // The next case needs a Director that has seen no turn. The menu and its pages belong to
        // the scene of this one and must not be used after the reset, and the new instance has to
        // be given its frame size and scale before open() builds on it.
        engine::Director::resetInstance();
        engine::Director::getInstance()->setFrameSize({1280, 720});
        engine::Director::getInstance()->setContentScaleFactor(0.75f);
    }
}

TEST_F(MainMenuTest, ATurnWithNothingToSlideStillHandsTouchesBack) {
    MainMenu* menu = open(10, 0);
    int called = 0;
    // Column 5 holds no page: nothing slides out, but the turn must still end.
    menu->getSeasonsPages()->turnPage(1, 5, true, [&called] { ++called; });
    // No frame has run since the call, so the callback came from inside turnPage itself. It has to
    // come exactly once: a caller waiting for the end of a turn would otherwise wait forever, or
    // finish twice.
    EXPECT_EQ(called, 1);
}

TEST_F(MainMenuTest, SettingsButtonsStayOffWhileThePanelCloses) {
    MainMenu* menu = open(10, 0);
    menu->turnOnSettingsLayer();
    game::Settings* panel = menu->getSettings();
    ASSERT_NE(panel, nullptr);
    // Asking again while the panel is open must leave the first one in place. A second panel would
    // lie over it with buttons and timers of its own.
    menu->turnOnSettingsLayer();
    EXPECT_EQ(menu->getSettings(), panel);

    // One second in, well before the first buttons come alive at 1.9 s, so the close below starts
    // while their activation is still pending.
    frames(60);
    EXPECT_FALSE(panel->getCloseButton()->isActive());
    EXPECT_FALSE(panel->getRateButton()->isActive());
    panel->onCloseButtonPress(nullptr);
    // Past the moments the fade-ins would have switched them on (1.9 s and 2.0 s).
    frames(70);
    for (game::QxButton* b : {panel->getRateButton(), panel->getFacebookButton(), panel->getTwitterButton(),
                              panel->getLeaderboardsButton(), panel->getCloseButton()}) {
        EXPECT_FALSE(b->isActive());
    }
    // A second request while closing is ignored: the panel goes once, 2.2 s after the first.
    panel->onCloseButtonPress(nullptr);
    // 70 + 62 = 132 frames, 2.2 s after the first request. Had the second request started the
    // closing afresh, only 62 frames of it would have passed and the panel would still be here.
    frames(62);
    // From here on the local panel pointer refers to a removed node, so nothing may be read
    // through it.
    EXPECT_EQ(menu->getSettings(), nullptr);
}

TEST_F(MainMenuTest, APressHeldIntoTheCloseDoesNothing) {
    // The Facebook button leads to a web page. With opening switched off, a failing test starts no
    // browser, and the setting is put back at the end because it is shared by the whole process.
    engine::setOpenURLEnabled(false);
    MainMenu* menu = open(10, 0);
    menu->turnOnSettingsLayer();
    game::Settings* panel = menu->getSettings();
    frames(125); // every button active
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    struct Case {
        const char* name;
        game::QxButton* button;
    };
    // The panel closes once for both cases: the second press starts 56 frames into the closing the
    // first case began. Both passes together take 112 frames, under the 132 the closing lasts, so
    // the buttons still exist when they are read.
    for (const Case c : {Case{"facebook", panel->getFacebookButton()}, Case{"close", panel->getCloseButton()}}) {
        SCOPED_TRACE(c.name);
        const Vec2 at = worldOf(c.button);
        events->touchBegan(0, at, 0, 0);
        // The back key closes the panel while the finger is still down.
        panel->onCloseButtonPress(nullptr);
        frames(6);
        // Cleared after the close request and just before the finger lifts, so a record found
        // afterwards can only come from the release.
        engine::CallLog::instance().clear();
        events->touchEnded(0, at);
        EXPECT_TRUE(engine::CallLog::instance().records().empty());
        frames(50);
        // By now the picture has faded out. The release must not bring it back, as a button
        // returning to its unpressed look could do.
        EXPECT_EQ(c.button->getContentSprite()->getOpacity(), 0);
    }
    // With these the closing has had 202 frames, well over its 2.2 s, and the panel must be gone
    // even though fingers were lifted during it.
    frames(90);
    EXPECT_EQ(menu->getSettings(), nullptr);
    engine::setOpenURLEnabled(true);
}

TEST_F(MainMenuTest, SettingsButtonsComeAliveInTurn) {
    MainMenu* menu = open(10, 0);
    menu->turnOnSettingsLayer();
    game::Settings* panel = menu->getSettings();
    frames(113); // 1.88 s
    EXPECT_FALSE(panel->getRateButton()->isActive());
    frames(2); // 1.92 s
    EXPECT_TRUE(panel->getRateButton()->isActive());
    EXPECT_TRUE(panel->getLeaderboardsButton()->isActive());
    EXPECT_FALSE(panel->getCloseButton()->isActive());
    frames(6); // 2.02 s
    EXPECT_TRUE(panel->getCloseButton()->isActive());
}

TEST_F(MainMenuTest, LeaderboardsCardShowsWhatTheLocalServiceKeeps) {
    services::GamesService::install(services::makeLocalGamesService(""));
    // The pointer belongs to the service installed above and is good until the next install
    // replaces it.
    auto* games = services::GamesService::get();
    games->submitScore("Levels completed", 12);
    games->setAchievementSteps("Chapter1", 100);
    games->setAchievementSteps("Chapter2", 33);
    // Created after the scores are in and read without running a frame, so the lines must be
    // filled in during create(). Chapter 3 was given no steps and still gets its line, at 0%.
    auto panel = game::LeaderboardsPanel::create();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getLines(), (std::vector<std::string>{"Leaderboards", "Levels completed   12", "Chapter 1   100%",
                                                           "Chapter 2   33%", "Chapter 3   0%"}));
    // Later tests start from an empty service.
    services::GamesService::install(services::makeLocalGamesService(""));
}

TEST_F(MainMenuTest, KeysTurnThePagesAndPressPlayWhenAFingerCould) {
    MainMenu* menu = open(20, 20); // level 21 selected: the middle page
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    // The menu's buttons start at opacity 0, so two seconds go by before a key is tried.
    frames(120);
    SeasonsPagesController* pages = menu->getSeasonsPages();
    ASSERT_EQ(pages->getCurrentPage(), 1);
    game::KeyFocus& focus = menu->getFocus();
    // Press and release come with no frame between them, so each call counts as one whole key
    // stroke and leaves no key held for the next.
    auto press = [&](engine::KeyCode key) {
        events->keyPressed(key);
        events->keyReleased(key);
    };

    // The first arrow shows the frame where the focus rests; the next ones move it.
    press(engine::KeyCode::Up);
    EXPECT_EQ(focus.focusedName(), "play");
    press(engine::KeyCode::Left);
    press(engine::KeyCode::Left);
    // Fatal, because the Select that follows presses whatever has the focus: on another button the
    // rest of the test would be about something else.
    ASSERT_EQ(focus.focusedName(), "previous season");
    press(engine::KeyCode::Select);
    press(engine::KeyCode::Select); // while the page turns: nothing
    frames(90);
    EXPECT_EQ(pages->getCurrentPage(), 0);
    // No page before the first: the dimmed arrow hands the frame to its nearest neighbour.
    EXPECT_NE(focus.focusedName(), "previous season");
    EXPECT_TRUE(focus.isShown());
    // Which neighbour took the frame is left open, so the arrow is searched for. The limit of 12
    // steps turns an arrow that cannot be reached into a failed check, not an endless loop.
    for (int i = 0; i < 12 && focus.focusedName() != "next season"; ++i) press(engine::KeyCode::Right);
    ASSERT_EQ(focus.focusedName(), "next season");
    press(engine::KeyCode::Select);
    frames(90);
    EXPECT_EQ(pages->getCurrentPage(), 1);

    // Under the settings panel the keys press nothing of the menu.
    menu->turnOnSettingsLayer();
    // The frame was last seen on the next season arrow. A Select that got through to the menu
    // would turn page 1 into page 2, which the check after 90 frames would catch.
    press(engine::KeyCode::Select);
    frames(90);
    EXPECT_EQ(pages->getCurrentPage(), 1);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), menu->getParent());
    menu->turnOffSettingsLayer();

    // The mouse takes over: the frame goes, and Select presses play as it always did.
    events->pointerMoved();
    frames(1);
    EXPECT_FALSE(focus.isShown());
    // The menu is gone once the level opens: only its scene's address is compared.
    const engine::Node* menuScene = menu->getParent();
    press(engine::KeyCode::Select);
    frames(200);
    EXPECT_NE(engine::Director::getInstance()->getRunningScene(), menuScene) << "play opens the level";
    // The index handed to the level is the stored choice itself, counted from zero, with no step
    // of one added on the way.
    EXPECT_EQ(game::GameDirector::getInstance()->getLevelIndex(), 20);
}

// A hand-edited file may hold a choice the play order does not have: play opens nothing.
TEST_F(MainMenuTest, PlayWithAStoredChoiceOutsideThePlayOrderOpensNothing) {
    // The choices run from 0 to 67, so 99 is past the end. The menu must still open with it, and
    // the key must then find no level to start.
    MainMenu* menu = open(10, 99);
    frames(120);
    engine::Director::getInstance()->getEventDispatcher()->keyPressed(engine::KeyCode::Select);
    // The same wait that is enough for play to open a level in the test above, so the scene still
    // being the menu's means that nothing was started.
    frames(200);
    EXPECT_EQ(engine::Director::getInstance()->getRunningScene(), menu->getParent());
}

// Where the menu puts things on screens of both shapes, P being the season window's side.
class MenuLayoutTest : public MainMenuTest {
protected:
    // Both directors are dropped, so no instance made under the previous screen lives on, and the
    // new size is in place before open() lays out the menu. Menus from an earlier call must not be
    // used afterwards.
    MainMenu* openOn(engine::Size screen, int completed, int selected) {
        engine::Director::resetInstance();
        engine::Director::getInstance()->setFrameSize(screen);
        engine::Director::getInstance()->setContentScaleFactor(0.75f);
        game::SpaceDirector::resetInstance();
        return open(completed, selected);
    }
    // Positions are compared in the parent's space, so the caller must give numbers for that
    // space. The null check leaves this helper alone, not the test that called it: the test runs
    // on after the failure.
    static void expectAt(engine::Node* n, float x, float y) {
        ASSERT_NE(n, nullptr);
        EXPECT_NEAR(n->getPositionX(), x, 0.01f);
        EXPECT_NEAR(n->getPositionY(), y, 0.01f);
    }
};

TEST_F(MenuLayoutTest, WindowLogoAndButtonsSitWhereTheWindowIs) {
    for (const engine::Size screen : {engine::Size{1280, 720}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
        MainMenu* menu = openOn(screen, 20, 20);
        // P follows the height alone: 302.4 on the 720 screen and 322.56 on the 768 one. The width
        // moves the window's centre but does not change its size.
        const float W = screen.width, H = screen.height, P = 0.42f * H;
        SeasonsPagesController* pages = menu->getSeasonsPages();
        EXPECT_NEAR(pages->getContentSize().width, P, 0.01f);
        // The controller sits inside the window node, so its centre is P / 2 and not W / 2. The
        // window node carries the offset to the middle of the screen.
        expectAt(pages, P / 2, P / 2);
        engine::Node* window = pages->getParent();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->getParent(), menu);
        expectAt(window, W / 2, H / 2);
        EXPECT_NEAR(window->getContentSize().width, P, 0.01f);

        expectAt(menu->getLogo(), W / 2, 0.8f * H);
        EXPECT_NEAR(menu->getLogo()->getBoundingBox().size.width, 0.35f * W, 0.01f);
        EXPECT_EQ(menu->getLogo()->getColor(), engine::Color3B(211, 191, 160));

        // The outer buttons line up with the window's sides. On 1280 × 720 that is 640 - 151.2 =
        // 488.8 and 640 + 151.2 = 791.2, all three at height 144.
        expectAt(menu->getSettingsButton(), W / 2 - P / 2, 0.2f * H);
        expectAt(menu->getPlayButton(), W / 2, 0.2f * H);
        expectAt(menu->getSoundButton(), W / 2 + P / 2, 0.2f * H);
        // An anchor at 0.48 puts the button's middle 2% of its width to the right of the point it
        // is placed at.
        EXPECT_EQ(menu->getPlayButton()->getAnchorPoint(), Vec2(0.48f, 0.5f));
        struct Picture {
            game::QxButton* button;
            float heightShare;
        };
        for (const Picture p : {Picture{menu->getSettingsButton(), 0.045f}, Picture{menu->getPlayButton(), 0.065f},
                                Picture{menu->getSoundButton(), 0.045f}}) {
            engine::Sprite* content = p.button->getContentSprite();
            // The content size is the unscaled one, so it is multiplied by the scale to get the
            // height drawn: 32.4 for the small pictures and 46.8 for play on a 720 screen.
            EXPECT_NEAR(content->getContentSize().height * content->getScaleY(), p.heightShare * H, 0.01f);
            EXPECT_EQ(p.button->getOpacity(), 0);
        }
    }
}

TEST_F(MenuLayoutTest, ArrowsCloseInOnTheEdgePages) {
    struct Case {
        int selected;
        // The first and last pages have four columns and the middle one six, so the arrows stand
        // nearer the centre on the edge pages. At 0.5 the offset starts from the window's own
        // side.
        float inset; // × P from the centre
        int leftOpacity, rightOpacity;
    };
    for (const engine::Size screen : {engine::Size{1280, 720}, engine::Size{1024, 768}}) {
        for (const Case c : {Case{5, 0.34f, 50, 255}, Case{20, 0.5f, 255, 255}, Case{60, 0.34f, 255, 50}}) {
            SCOPED_TRACE(std::to_string(int(screen.width)) + " selected " + std::to_string(c.selected));
            MainMenu* menu = openOn(screen, 67, c.selected);
            const float W = screen.width, H = screen.height, P = 0.42f * H;
            // On a 1280 screen this is 81.6. With level 5 selected the left arrow is then at 640 -
            // 102.8 - 81.6 = 455.6, and on the middle page at 640 - 151.2 - 81.6 = 407.2.
            const float arm = 0.425f * 0.15f * W;
            expectAt(menu->getLeftArrow(), W / 2 - c.inset * P - arm, H / 2);
            expectAt(menu->getRightArrow(), W / 2 + c.inset * P + arm, H / 2);
            EXPECT_EQ(menu->getLeftArrow()->getContentSprite()->getOpacity(), c.leftOpacity);
            EXPECT_EQ(menu->getRightArrow()->getContentSprite()->getOpacity(), c.rightOpacity);
        }
    }
}

TEST_F(MenuLayoutTest, ArrowsGlideToTheNextPageWhileItSlides) {
    MainMenu* menu = openOn({1280, 720}, 67, 5);
    const float W = 1280, P = 0.42f * 720, arm = 0.425f * 0.15f * W;
    game::LumButton* left = menu->getLeftArrow();
    menu->didSelectArrow(menu->getRightArrow());
    frames(12); // 0.2 s: halfway through the fade, a third of the way along
    EXPECT_GT(left->getContentSprite()->getOpacity(), 50);
    EXPECT_LT(left->getContentSprite()->getOpacity(), 255);
    // The arrow travels from about 455.6 to 407.2. The margin of 1 at both ends makes sure it is
    // really on its way, neither still at the start nor already there.
    EXPECT_LT(left->getPositionX(), W / 2 - 0.34f * P - arm - 1);
    EXPECT_GT(left->getPositionX(), W / 2 - 0.5f * P - arm + 1);
    // Forty frames in all. By the fractions reached at 0.2 s the fade takes 0.4 s and the glide
    // 0.6 s, so both are over.
    frames(28); // 0.67 s
    EXPECT_EQ(left->getContentSprite()->getOpacity(), 255);
    EXPECT_NEAR(left->getPositionX(), W / 2 - 0.5f * P - arm, 0.01f);
    EXPECT_NEAR(menu->getRightArrow()->getPositionX(), W / 2 + 0.5f * P + arm, 0.01f);
}

TEST_F(MenuLayoutTest, SettingsPanelRowAndCloseButton) {
    for (const engine::Size screen : {engine::Size{1280, 720}, engine::Size{1024, 768}}) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
        MainMenu* menu = openOn(screen, 10, 0);
        menu->turnOnSettingsLayer();
        game::Settings* panel = menu->getSettings();
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->getLocalZOrder(), MainMenu::kSettingsZ);
        const float W = screen.width, H = screen.height;
        // bw: the row picture's width once scaled to 0.1 H high.
        engine::Sprite* rate = panel->getRateButton()->getContentSprite();
        const float bw = rate->getContentSize().width * rate->getScaleX();
        struct Row {
            game::QxButton* button;
            float x;
        };
        // Neighbours are two picture widths apart, which leaves a gap of one width between them.
        // Twitter stands on the centre line, so this full row reaches further left than right,
        // unlike the shorter rows of the next test.
        const Row row[] = {{panel->getRateButton(), W / 2 - 4 * bw},
                           {panel->getFacebookButton(), W / 2 - 2 * bw},
                           {panel->getTwitterButton(), W / 2},
                           {panel->getLeaderboardsButton(), W / 2 + 2 * bw}};
        for (const Row& r : row) {
            expectAt(r.button, r.x, H / 2);
            engine::Sprite* picture = r.button->getContentSprite();
            EXPECT_NEAR(picture->getContentSize().height * picture->getScaleY(), 0.1f * H, 0.01f);
            EXPECT_EQ(picture->getColor(), engine::Color3B(208, 193, 160));
            // The button's own width goes by the screen's width and the picture by its height: 128
            // against a picture 72 high on the 1280 × 720 screen.
            EXPECT_NEAR(r.button->getContentSize().width, 0.1f * W, 0.01f);
        }
        game::QxButton* close = panel->getCloseButton();
        expectAt(close, 0.94f * W, 0.9f * H);
        EXPECT_FLOAT_EQ(close->getScaleX(), 0.8f);
        // This is the size before the button's 0.8 scale: 256 on a 1280 screen, of which 204.8 is
        // covered.
        EXPECT_NEAR(close->getContentSize().width, 0.2f * W, 0.01f);
        EXPECT_EQ(close->getContentSprite()->getColor(), engine::Color3B(138, 129, 117));

        // The leaderboards card hides the whole row when it opens over it.
        game::QxUserDefault::getInstance()->setBoolForKey("gplayconnected", true);
        frames(120); // the row is active
        auto* events = engine::Director::getInstance()->getEventDispatcher();
        events->touchBegan(0, worldOf(panel->getLeaderboardsButton()), 0, 0);
        events->touchEnded(0, worldOf(panel->getLeaderboardsButton()));
        ASSERT_NE(panel->getLeaderboards(), nullptr);
        // Both boxes are given in the space of their own parents, so comparing them relies on the
        // two parents having the same origin.
        const engine::Rect card = panel->getLeaderboards()->getCard()->getBoundingBox();
        for (const Row& r : row) {
            const engine::Rect b = r.button->getBoundingBox();
            EXPECT_LT(card.getMinX(), b.getMinX());
            EXPECT_GT(card.getMaxX(), b.getMaxX());
            EXPECT_LT(card.getMinY(), b.getMinY());
            EXPECT_GT(card.getMaxY(), b.getMaxY());
        }
        panel->closeLeaderboards();
        menu->turnOffSettingsLayer();
    }
}

// A build that names only some of the game's pages shows only their buttons, in a row
// centred on the screen.
TEST_F(MenuLayoutTest, TheSettingsRowShowsOnlyTheButtonsWithAPage) {
    // A copy, since setPages changes a setting that the whole process shares. It is put back after
    // the last case, or later tests would find a row with buttons missing.
    const game::PlatformManager::Pages kept = game::PlatformManager::pages();
    struct Case {
        const char* name;
        game::PlatformManager::Pages pages;
        std::vector<const char*> shown; // left to right
    };
    const Case cases[] = {
        {"no page", {"", "", ""}, {"leaderboards"}},
        {"only the homepage", {"https://vellora.example.org", "", ""}, {"rate", "leaderboards"}},
        {"only the social pages", {"", "https://f.example.org/v", "https://t.example.org/v"},
         {"facebook", "twitter", "leaderboards"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the panel is created, so the row is built for these pages from the start.
        game::PlatformManager::setPages(c.pages);
        MainMenu* menu = openOn({1280, 720}, 10, 0);
        menu->turnOnSettingsLayer();
        game::Settings* panel = menu->getSettings();
        ASSERT_NE(panel, nullptr);
        const float W = 1280, H = 720;
        engine::Sprite* picture = panel->getRateButton()->getContentSprite();
        const float bw = picture->getContentSize().width * picture->getScaleX();
        const std::vector<std::pair<const char*, game::QxButton*>> row = {{"rate", panel->getRateButton()},
                                                                         {"facebook", panel->getFacebookButton()},
                                                                         {"twitter", panel->getTwitterButton()},
                                                                         {"leaderboards", panel->getLeaderboardsButton()}};
        frames(150); // the row is active
        std::vector<game::QxButton*> shown;
        for (const auto& entry : row) {
            // Named copies: clang 14 lets no lambda capture a structured binding.
            const char* name = entry.first;
            game::QxButton* button = entry.second;
            // The names are compared as strings: comparing the two char pointers would compare
            // addresses, not text.
            const bool want = std::find_if(c.shown.begin(), c.shown.end(), [&](const char* n) {
                                  return std::string(n) == name;
                              }) != c.shown.end();
            EXPECT_EQ(button->isVisible(), want) << name;
            EXPECT_EQ(button->isActive(), want) << name;
            if (want) shown.push_back(button);
        }
        // A float, so that half a step survives the division. Two buttons give (2 - 1) / 2 = 0.5
        // and stand at -bw and +bw from the centre; one stands on the centre; three stand at -2
        // bw, 0 and +2 bw.
        const float n = static_cast<float>(shown.size());
        for (size_t i = 0; i < shown.size(); ++i)
            expectAt(shown[i], W / 2 + (static_cast<float>(i) - (n - 1) / 2) * 2 * bw, H / 2);
        // Pressing where a hidden button would be opens nothing.
        game::QxUserDefault::getInstance()->setBoolForKey("gplayconnected", true);
        engine::CallLog::instance().clear();
        for (const auto& [name, button] : row)
            if (!button->isVisible()) tap(worldOf(button));
        // Only calls that open a web page count as failures here. Other services may have left
        // records, for a tap at a hidden button's place can land on something that is visible.
        for (const auto& r : engine::CallLog::instance().records()) EXPECT_NE(r.service, "url") << r.call;
        panel->closeLeaderboards();
        menu->turnOffSettingsLayer();
        frames(200);
    }
    game::PlatformManager::setPages(kept);
}

} // namespace
