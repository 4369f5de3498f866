/*
 * Builds the title screen and routes its input. addAllButton, run from init, asks for the page
 * width first, which makes the SeasonsPagesController; loading that grid calls back into
 * getGridTile here for one SeasonPage per column, and each page hands its circles to the
 * controller to be numbered. An arrow press turns the page, and play loads the controller's
 * current level after a fade. Both switch off touches on the Director's shared dispatcher, and
 * their callbacks switch them on again; onKeyPressed obeys the same switch. The settings panel,
 * while open, takes the keys over from the focus.
 */
#include "game/menus/MainMenu.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "game/frame/GameDirector.h"
#include "game/levels/MenuBgLayer.h"
#include "game/menus/MenuDump.h"
#include "game/menus/SeasonPage.h"
#include "game/menus/MainMenuCircleButton.h"
#include "game/menus/SeasonsPagesController.h"
#include "game/menus/Settings.h"
#include "game/toolkit/LumButton.h"

namespace game {

namespace {
constexpr engine::Color3B kLogoColor{211, 191, 160};
constexpr engine::Color3B kButtonColor{230, 225, 211};
constexpr int kPageCount = 3;
// Not an owner: set in onEnter and cleared in onExit or the destructor, so it must never be what
// keeps a menu alive.
MainMenu* gCurrent = nullptr;

// Where the arrows sit on each page: they close in on the window on the edge pages.
struct ArrowPlace {
    float inset;  // × P from the centre
    uint8_t left; // content opacities
    uint8_t right;
};
// With P = 420 the base of an arrow lies 210 from the centre on the middle page and 142.8 on pages
// 0 and 2. The arrow that leads nowhere is dimmed to 50 but stays visible.
ArrowPlace arrowPlace(int page) {
    if (page <= 0) return {0.34f, 50, 255};
    if (page >= kPageCount - 1) return {0.34f, 255, 50};
    return {0.5f, 255, 255};
}
} // namespace

MainMenu::MainMenu() = default;
MainMenu::~MainMenu() {
    if (gCurrent == this) gCurrent = nullptr;
}

MainMenu* MainMenu::current() { return gCurrent; }

engine::Ref<engine::Scene> MainMenu::createScene() {
    auto scene = engine::Scene::create();
    auto menu = MainMenu::create();
    if (menu) scene->addChild(menu, 0, kMenuTag);
    return scene;
}

// init is virtual and runs after construction, so overrides of it and of addAllButton take effect.
// A failed init gives an empty Ref, which createScene checks before adding the child. Registering
// the dump for each new menu is harmless, as it happens just once.
engine::Ref<MainMenu> MainMenu::create() {
    registerMenuDump();
    engine::Ref<MainMenu> m(new MainMenu());
    return m->init() ? m : engine::Ref<MainMenu>();
}

void MainMenu::onEnter() {
    VellLayer::onEnter();
    gCurrent = this;
}

void MainMenu::onExit() {
    // Another menu may have entered before this one leaves; the test keeps the late exit from
    // wiping out the newer pointer.
    if (gCurrent == this) gCurrent = nullptr;
    VellLayer::onExit();
}

bool MainMenu::init() {
    if (!VellLayer::init()) return false;
    keyListener_ = engine::KeyListener::create();
    // Back acts when the key comes up, while the focus keys and Select act when it goes down.
    keyListener_->onKeyReleased = [this](engine::KeyCode key) {
        if (key == engine::KeyCode::Back) onBackKey();
    };
    keyListener_->onKeyPressed = [this](engine::KeyCode key) { onKeyPressed(key); };
    engine::Director::getInstance()->getEventDispatcher()->addKeyListener(keyListener_, this);

    VellLayer::getBackground();
    auto background = MenuBgLayer::create();
    if (background) {
        addChild(background);
        menuBackground_ = background.get();
    }
    addAllButton();
    return true;
}

float MainMenu::pageSide() { return getSeasonsPages()->getContentSize().width; }

// Places everything relative to the layer size and the window side P, so the order matters: the
// window first, then the buttons, then the arrow state, and the focus last because it stores
// pointers to the finished buttons.
void MainMenu::addAllButton() {
    const engine::Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;
    const float armWidth = 0.15f * W;

    // The button's own opacity goes to 0; what the player sees is its content sprite, which is why
    // later dimming works on the content and not on the button.
    auto dressButton = [](QxButton* b) {
        b->pressType = BUTTON_PRESS_TYPE::OPACITY;
        b->setOpacity(0);
    };

    // Asking for P builds the season window first, so it lies under the arrows.
    const float P = pageSide();
    auto left = LumButton::createWithType(LUMBUTTON::LEFT_ARROW, {armWidth, 0.3f * H});
    dressButton(left);
    left->setPosition(W / 2 - P / 2 - 0.425f * armWidth, H / 2);
    left->setTouchDownCallback([this](QxButton* sender) { didSelectArrow(sender); });
    addChild(left);
    leftArrow_ = left.get();

    auto right = LumButton::createWithType(LUMBUTTON::RIGHT_ARROW, {armWidth, 0.3f * H});
    dressButton(right);
    right->setPosition(W / 2 + P / 2 + 0.425f * armWidth, H / 2);
    right->setTouchDownCallback([this](QxButton* sender) { didSelectArrow(sender); });
    addChild(right);
    rightArrow_ = right.get();

    auto logo = engine::Sprite::create("MainMenu/logo.png");
    logo->setColor(kLogoColor);
    const float logoWidth = logo->getContentSize().width;
    // Scales the picture to 35% of the layer width: with W = 1000 and a picture 700 wide the scale
    // is 0.5. An empty picture keeps its scale, which avoids a division by zero.
    if (logoWidth > 0) logo->setScale(0.35f * W / logoWidth);
    logo->setPosition(W / 2, H / 2 + 0.3f * H);
    addChild(logo);
    logo_ = logo.get();

    // Sizes a button's picture by its height as a share of H. With H = 2000, a share of 0.045 and
    // a picture 180 high, the scale is 90 / 180 = 0.5. The texture must be set first, since the
    // height is read from it.
    auto picture = [H](QxButton* b, const char* file, float heightShare) {
        engine::Sprite* content = b->getContentSprite();
        content->setTexture(file);
        const float h = content->getContentSize().height;
        if (h > 0) b->setContentScale(heightShare * H / h);
    };

    auto settings = LumButton::createWithType(LUMBUTTON::SETTINGS, {0.1f * W, 0.12f * H});
    dressButton(settings);
    picture(settings, "MainMenu/settingsButton.png", 0.045f);
    settings->getContentSprite()->setColor(kButtonColor);
    settings->setTouchAreaScale(1.3f);
    settings->setPosition(W / 2 - P / 2, H / 2 - 0.3f * H);
    settings->setVoidTouchDownCallback([this] { didSelectSettings(); });
    addChild(settings);
    settingsButton_ = settings.get();

    auto sound = LumButton::createWithType(LUMBUTTON::SOUND, {0.11f * W, 0.12f * H});
    dressButton(sound);
    picture(sound, "MainMenu/soundButton.png", 0.045f);
    sound->getContentSprite()->setColor(kButtonColor);
    sound->setTouchAreaScale(1.3f);
    sound->soundButtonChangeState(false);
    sound->setPosition(W / 2 + P / 2, H / 2 - 0.3f * H);
    // The callback lives inside the button, so it captures a raw pointer; capturing the Ref would
    // make the button hold itself alive.
    LumButton* soundRaw = sound.get();
    sound->setVoidTouchDownCallback([soundRaw] { soundRaw->onSoundButtonPress(soundRaw); });
    addChild(sound);
    soundButton_ = soundRaw;

    auto play = QxButton::createWithSize({0.1f * W, 0.12f * H});
    dressButton(play);
    // An anchor a little left of the middle shifts the button right by 0.02 of its width, which is
    // 0.002 W.
    play->setAnchorPoint({0.48f, 0.5f});
    picture(play, "MainMenu/playButton.png", 0.065f);
    play->setTouchAreaScale(1.2f);
    play->setPosition(W / 2, H / 2 - 0.3f * H);
    play->setVoidTouchDownCallback([this] { didSelectPlay(); });
    addChild(play);
    playButton_ = play.get();

    // The window was built before the arrows existed, so their places and activity are brought in
    // line with the opening page here.
    updateArrows(false);
    updateArrowsTouchability();
    addFocus();
}

void MainMenu::addFocus() {
    // Every open circle of the page in the window, the page arrows and the bottom row; play
    // is where the focus rests, so Select plays the selected level as it always did.
    SeasonsPagesController* pages = getSeasonsPages();
    for (const auto& circle : pages->getCircles()) {
        const int level = circle.level;
        // Both lambdas look the circle up by level each time, so a change of state or page counts
        // at once. This relies on circles being stored in level order, index equal to level. The
        // label counts from one: level 0 reads "level 1".
        focus_.add({circle.tile,
                    [pages, level] {
                        return pages->getCircles()[level].state != MainMenuCircleButton::kLocked &&
                               SeasonsPagesController::pageOf(level) == pages->getCurrentPage();
                    },
                    [pages, level] { pages->pressCircle(level); }, "level " + std::to_string(level + 1)});
    }
    focus_.addButtons({{leftArrow_, "previous season"},
                       {rightArrow_, "next season"},
                       {settingsButton_, "settings"},
                       {playButton_, "play"},
                       {soundButton_, "sound"}});
    focus_.setDefault(playButton_);
    // While the settings panel is open the menu's focus is not engaged, so the two never answer
    // the same key.
    focus_.setEngagedWhen([this] { return settings_ == nullptr; });
    focus_.wake();
}

// Builds the window on the first call and returns the same controller afterwards. The delegate has
// to be set before loadGrid, which does nothing without one, and the circles have to exist before
// loadAllLevelsStates can mark them.
SeasonsPagesController* MainMenu::getSeasonsPages() {
    if (seasonPages_) return seasonPages_;
    const engine::Size size = getContentSize();
    const float P = 0.42f * size.height;

    auto pages = SeasonsPagesController::createWithSize({P, P});
    pages->setPosition(P / 2, P / 2);
    pages->setGridDelegate(this);
    pages->setPlayCallback([this] { didSelectPlay(); });
    seasonPages_ = pages.get();

    // Only the page inside the window shows.
    auto stencil = engine::Sprite::create();
    stencil->setTextureRect(engine::Rect(0, 0, P, P));
    stencil->setOpacity(0);
    stencil->setAnchorPoint({0.5f, 0.5f});
    stencil->setPosition(P / 2, P / 2);
    auto window = engine::ClippingNode::create(stencil);
    window->setContentSize({P, P});
    window->setAnchorPoint({0.5f, 0.5f});
    window->setPosition(size.width / 2, size.height / 2);
    window->setAlphaThreshold(0.05f);
    window->setInverted(false);
    addChild(window);
    window->addChild(pages);

    const int level = pages->getCurrentLevel();
    // Opens on the page that holds the current level: 15 gives page 0, 16 and 51 give page 1, 52
    // gives page 2. These limits must agree with SeasonsPagesController::pageOf.
    const int start = level <= 15 ? 0 : (level >= 52 ? 2 : 1);
    pages->loadGrid();
    // The previous page passed in is a neighbour of the start page, so turnPage has a page to park
    // outside the window: page 0 when starting on 1, page 1 otherwise. The callback comes from an
    // action on that page and not from this call.
    pages->turnPage(start, start == 1 ? 0 : 1, false, [this] { updateArrows(false); });
    pages->loadAllLevelsStates();
    return seasonPages_;
}

// Called for columns 0, 1 and 2 in that order, so the seasons' circles reach the controller as
// levels 0 to 15, 16 to 51 and 52 to 67. The tile callback has to be set before loadGridBySeason,
// because the circles are made inside that call.
engine::Ref<GridTile> MainMenu::getGridTile(QxGrid* grid, int x, int) {
    const SEASON season = x == 1 ? SEASON_2 : (x == 2 ? SEASON_3 : SEASON_1);
    const float P = 0.42f * getContentSize().height;
    auto page = SeasonPage::createWithSize({P, P});
    if (!page) return {};
    page->setOpacity(0);
    auto* pages = dynamic_cast<SeasonsPagesController*>(grid);
    if (pages) page->setTileCallback([pages](GridTile* circle) { pages->addLevelCircleToVector(circle); });
    page->loadGridBySeason(season);
    return page;
}

engine::Size MainMenu::getGridColumnsAndRowsSize(QxGrid*) { return {kPageCount, 1}; }

// The horizontal step equals the window side, so neighbouring pages start just outside the window.
// The vertical 0 lets the single row fill the height.
engine::Size MainMenu::getDistanceBetweenTilesCenterSize(QxGrid*) { return {0.42f * getContentSize().height, 0}; }

// Moves and dims the arrows for the controller's current page. With W = 500 and P = 420, arm is
// 31.875, so the left arrow sits at x = 8.125 on the middle page and at 75.325 on an edge page.
void MainMenu::updateArrows(bool animated) {
    // Page turns call this from a callback, which must do no harm if the arrows are not made yet.
    if (!leftArrow_ || !rightArrow_ || !seasonPages_) return;
    const engine::Size size = getContentSize();
    const float W = size.width;
    const float P = seasonPages_->getContentSize().width;
    const ArrowPlace place = arrowPlace(seasonPages_->getCurrentPage());
    const float arm = 0.425f * 0.15f * W;
    const engine::Vec2 leftAt(W / 2 - place.inset * P - arm, leftArrow_->getPositionY());
    const engine::Vec2 rightAt(W / 2 + place.inset * P + arm, size.height / 2);

    const std::pair<LumButton*, std::pair<engine::Vec2, uint8_t>> arrows[] = {{leftArrow_, {leftAt, place.left}},
                                                                              {rightArrow_, {rightAt, place.right}}};
    for (const auto& [arrow, target] : arrows) {
        engine::Sprite* content = arrow->getContentSprite();
        if (!animated) {
            content->setOpacity(target.second);
            arrow->setPosition(target.first);
            continue;
        }
        content->runAction(engine::FadeTo::create(0.4f, target.second));
        arrow->runAction(engine::EaseInOut::create(engine::MoveTo::create(0.65f, target.first), 2.0f));
    }
}

void MainMenu::updateArrowsTouchability() {
    if (!seasonPages_) return;
    const int page = seasonPages_->getCurrentPage();
    if (leftArrow_) leftArrow_->setActive(page != 0);
    if (rightArrow_) rightArrow_->setActive(page != kPageCount - 1);
}

// Turns one page towards the arrow pressed, told apart by its tag. A press at the first or last
// page returns before touches are switched off, since no callback would come to switch them on
// again.
void MainMenu::didSelectArrow(QxButton* sender) {
    if (!sender || !seasonPages_) return;
    const int page = seasonPages_->getCurrentPage();
    int target = page;
    if (sender->getTag() == LUMBUTTON::LEFT_ARROW) {
        if (page <= 0) return;
        target = page - 1;
    } else if (sender->getTag() == LUMBUTTON::RIGHT_ARROW) {
        if (page >= kPageCount - 1) return;
        target = page + 1;
    } else {
        return;
    }
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    events->setTouchEnabled(false);
    // Touches stay off until the old page has slid out, so a second turn cannot start in the
    // middle of the first. updateArrowsTouchability runs last in the callback and has the final
    // say on which arrow is active.
    seasonPages_->turnPage(target, page, true, [this] {
        if (leftArrow_) leftArrow_->setActive(true);
        if (rightArrow_) rightArrow_->setActive(true);
        engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(true);
        updateArrowsTouchability();
    });
    // turnPage has already stored the new page by now, so the arrows move along with the slide
    // instead of waiting for its end.
    updateArrows(true);
}

void MainMenu::didSelectPlay() {
    if (!seasonPages_) return;
    auto director = GameDirector::getInstance();
    const int level = seasonPages_->getCurrentLevel();
    if (!director->levelAvailable(level)) return;
    director->playSound("play_button_click.mp3");
    engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(false);
    SeasonsPagesController* pages = seasonPages_;
    fadeOut(
        1.0f, 0.5f,
        [pages] {
            // The dispatcher belongs to the Director and outlives the menu, so touches must come
            // back on before the level loads or they would stay off there.
            engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(true);
            GameDirector::getInstance()->loadLevel(pages->getCurrentLevel());
        },
        false);
}

void MainMenu::didSelectSettings() { turnOnSettingsLayer(); }

void MainMenu::turnOnSettingsLayer() {
    if (settings_) return;
    auto panel = Settings::create();
    if (!panel) return;
    panel->setCloseCallback([this] { turnOffSettingsLayer(); });
    addChild(panel, kSettingsZ);
    settings_ = panel.get();
}

void MainMenu::turnOffSettingsLayer() {
    if (!settings_) return;
    Settings* panel = settings_;
    // Clearing the pointer before the removal means nothing reads a panel that is going away, and
    // the focus counts as engaged again by the time it is woken.
    settings_ = nullptr;
    removeChild(panel, true);
    focus_.wake(false);
}

void MainMenu::onKeyPressed(engine::KeyCode key) {
    // Keys press the buttons a finger would, and only when a finger could: not while a page
    // turns or the menu fades; over the menu, the settings panel has them.
    if (!engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled()) return;
    if (settings_) {
        settings_->onKeyPressed(key);
        return;
    }
    if (key == engine::KeyCode::Select)
        focus_.activate();
    else
        focus_.move(key);
}

// Peels off one layer per press: the leaderboards first, then the settings panel, and with neither
// open the game ends.
void MainMenu::onBackKey() {
    if (settings_) {
        if (settings_->isLeaderboardsOpen())
            settings_->closeLeaderboards();
        else
            settings_->onCloseButtonPress(nullptr);
        return;
    }
    engine::Director::getInstance()->end();
}

} // namespace game
