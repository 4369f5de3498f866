// The main menu driven frame by frame: the ring's move, where pages park after a turn, and
// the settings panel's buttons while it closes.
#include <vector>

#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/menus/LeaderboardsPanel.h"
#include "game/menus/MainMenu.h"
#include "game/menus/SeasonPage.h"
#include "game/menus/SeasonsPagesController.h"
#include "game/menus/Settings.h"
#include "game/toolkit/LumButton.h"
#include "menus_fixture.h"
#include "services/GamesService.h"

namespace {

using engine::Vec2;
using game::MainMenu;
using game::SeasonsPagesController;

class MainMenuTest : public menus_test::MenuFixture {
protected:
    MainMenu* open(int completed, int selected) {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", completed);
        prefs->setIntegerForKey("selected", selected);
        game::GameDirector::resetInstance();
        auto scene = MainMenu::createScene();
        engine::Director::getInstance()->runWithScene(scene);
        frames(2);
        return static_cast<MainMenu*>(scene->getChildByTag(MainMenu::kMenuTag));
    }
    static Vec2 worldOf(engine::Node* n) { return n->getParent()->convertToWorldSpace(n->getPosition()); }
    static engine::Node* ringOf(const game::MainMenuCircleButton& c) {
        return c.tile->getChildByTag(SeasonsPagesController::kRingTag);
    }
};

TEST_F(MainMenuTest, TheRingMovesToTheTappedCircle) {
    MainMenu* menu = open(5, 0);
    const auto& circles = menu->getSeasonsPages()->getCircles();
    ASSERT_EQ(circles.size(), 68u);
    const float restingScale = circles[3].ringScale;
    EXPECT_EQ(ringOf(circles[0])->getOpacity(), 255);
    EXPECT_EQ(ringOf(circles[3])->getOpacity(), 0);

    auto* events = engine::Director::getInstance()->getEventDispatcher();
    events->touchBegan(0, worldOf(circles[3].tile), 0, 0);
    EXPECT_EQ(game::GameDirector::getInstance()->getLevelSelected(), 3);
    EXPECT_EQ(menu->getSeasonsPages()->getCurrentLevel(), 3);
    frames(5);
    // Halfway through its 0.18 s the new ring is still growing in.
    EXPECT_GT(ringOf(circles[3])->getOpacity(), 0);
    EXPECT_LT(ringOf(circles[3])->getOpacity(), 255);
    frames(7);
    EXPECT_EQ(ringOf(circles[3])->getOpacity(), 255);
    EXPECT_FLOAT_EQ(ringOf(circles[3])->getScaleX(), restingScale);
    frames(8);
    EXPECT_EQ(ringOf(circles[0])->getOpacity(), 0);
    EXPECT_FLOAT_EQ(ringOf(circles[0])->getScaleX(), 0.5f);
    events->touchEnded(0, worldOf(circles[3].tile));
    // Selecting moves only the ring: the circle's state stays open until the menu is rebuilt.
    EXPECT_EQ(menu->getSeasonsPages()->getStateByGridTile(circles[3].tile), 1);
    EXPECT_EQ(menu->getSeasonsPages()->getStateByGridTile(nullptr), 0);
}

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
        EXPECT_EQ(circles[c.level].level, c.level);
        EXPECT_EQ(circles[c.level].tile->getCoordsX(), c.x) << c.level;
        EXPECT_EQ(circles[c.level].tile->getCoordsY(), c.y) << c.level;
    }
}

TEST_F(MainMenuTest, TurnedPagesParkOutsideTheWindow) {
    struct Case {
        const char* name;
        int selected;
        game::LUMBUTTON::TYPE arrow;
        int newPage, oldPage;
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
        EXPECT_FALSE(engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled());
        frames(70);
        EXPECT_TRUE(engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled());
        EXPECT_EQ(pages->getCurrentPage(), c.newPage);
        auto* newPage = static_cast<game::SeasonPage*>(pages->getTileByCoords(c.newPage, 0));
        auto* oldPage = static_cast<game::SeasonPage*>(pages->getTileByCoords(c.oldPage, 0));
        EXPECT_NEAR(newPage->getPositionX(), P / 2, 1e-3);
        EXPECT_NEAR(oldPage->getPositionX(), c.oldParkX * P, 1e-3);
        EXPECT_NEAR(oldPage->getPositionY(), P / 2, 1e-3);
        for (const auto& circle : oldPage->getGrid()->getTiles())
            EXPECT_EQ(circle->getOpacity(), 0);
        for (const auto& circle : newPage->getGrid()->getTiles()) {
            const bool locked = pages->getStateByGridTile(circle.get()) == 3;
            EXPECT_EQ(circle->getOpacity(), locked ? 100 : 255);
        }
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
    EXPECT_EQ(called, 1);
}

TEST_F(MainMenuTest, SettingsButtonsStayOffWhileThePanelCloses) {
    MainMenu* menu = open(10, 0);
    menu->turnOnSettingsLayer();
    game::Settings* panel = menu->getSettings();
    ASSERT_NE(panel, nullptr);
    menu->turnOnSettingsLayer();
    EXPECT_EQ(menu->getSettings(), panel);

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
    frames(62);
    EXPECT_EQ(menu->getSettings(), nullptr);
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
    auto* games = services::GamesService::get();
    games->submitScore("Levels completed", 12);
    games->setAchievementSteps("Chapter1", 100);
    games->setAchievementSteps("Chapter2", 33);
    auto panel = game::LeaderboardsPanel::create();
    ASSERT_TRUE(panel);
    EXPECT_EQ(panel->getLines(), (std::vector<std::string>{"Leaderboards", "Levels completed   12", "Chapter 1   100%",
                                                           "Chapter 2   33%", "Chapter 3   0%"}));
    // Later tests start from an empty service.
    services::GamesService::install(services::makeLocalGamesService(""));
}

} // namespace
