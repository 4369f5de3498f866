/*
 * Runs the play of a level and the ways out of it. init wires the keys, the pause bar and button
 * and the slow-motion layer; assignLevel brings in the level, whose win, failure or finale then
 * arrives through the handlers below. A win, a failure or the menu button switches touch off and
 * fades out, and the fade's callback switches touch on again before the flow goes on.
 * leavingForMenu_ keeps a win or a failure from starting a second fade over the one to the menu.
 * The rating offer interrupts a win, and didHitAllTargets runs again once it is answered.
 */
#include "game/play/GameScene.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/AudioEngine.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/access/AccessSettings.h"
#include "game/access/Narrator.h"
#include "game/access/Scanner.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/SlowMotionLayer.h"
#include "game/play/PauseLayer.h"
#include "game/play/PlayDump.h"
#include "game/platform/PlatformManager.h"
#include "game/play/RateLayer.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace game {

using engine::Size;
using engine::Vec2;

namespace {
// The switch belongs to the director's dispatcher, not to this scene, so it outlasts the scene.
// Each path that turns it off must turn it on in its fade callback, or the next screen would get
// no touches.
void setTouch(bool on) { engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(on); }

void logEvent(const std::string& category, const std::string& action, const std::string& label) {
    if (auto* analytics = services::Analytics::get()) analytics->logEvent(category, action, label, 0);
}

// The level index counts from zero: index 0 is logged as "1".
std::string levelNumber() { return std::to_string(GameDirector::getInstance()->getLevelIndex() + 1); }

// The finale's swell of the second music track: eight steps half a second apart.
// The completion's tint with reduced motion: slower, and short of full white.
constexpr float kSoftWhitenTime = 1.2f;
constexpr engine::Color3B kSoftWhite{196, 200, 208};
constexpr int kRampSteps = 8;
constexpr float kRampInterval = 0.5f;
// One eighth of kRampFinal. From a starting volume of 0, step 6 reaches 0.2625 and the last step
// sets 0.35.
constexpr float kRampStep = 0.04375f;
constexpr float kRampFinal = 0.35f;
constexpr int kRampTag = 0x4d55; // the swell's action on the scene
} // namespace

engine::Ref<GameScene> GameScene::create() {
    engine::Ref<GameScene> scene(new GameScene());
    return scene->init() ? scene : nullptr;
}

GameScene::~GameScene() = default;

void GameScene::setLevel(Level* level) { level_ = level; }
void GameScene::setSlomotionLayer(SlowMotionLayer* layer) { slowMotionLayer_ = layer; }
void GameScene::setPause(PauseLayer* pause) { pause_ = pause; }

// Looks only at the direct children of the running scene; a GameScene nested deeper is not found.
// Null when no scene runs or it holds none.
GameScene* GameScene::getRunning() {
    engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren())
        if (auto* gs = dynamic_cast<GameScene*>(child.get())) return gs;
    return nullptr;
}

bool GameScene::init() {
    if (!VellLayer::init()) return false;
    registerPlayDumpSections();

    auto keys = engine::KeyListener::create();
    keys->onKeyReleased = [this](engine::KeyCode key) { onKeyReleased(key); };
    keys->onKeyPressed = [this](engine::KeyCode key) { onKeyPressed(key); };
    engine::Director::getInstance()->getEventDispatcher()->addKeyListener(keys, this);
    getBackground();
    // Called for its effect: the pause bar is built here, before the button that shares its z
    // order.
    getPause();

    const Size size = getContentSize();
    // Sizes follow the scene's width: at 1000, b is 100, the button measures 100 by 40 and sits at
    // x 950, 40 below the top edge. The touch area is scaled up separately because the picture is
    // so small.
    const float b = 0.1f * size.width;
    auto button = LumButton::createWithType(LUMBUTTON::LEVEL_SWITCH, Size(b, 0.4f * b));
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    button->setTouchAreaScaleX(2.0f);
    button->setTouchAreaScaleY(4.0f);
    button->setPosition(size.width - 0.5f * b, size.height - 0.4f * b);
    button->setTouchDownCallback([this](QxButton*) { togglePause(); });
    addChild(button, kPauseZOrder, kPauseButtonTag);
    pauseButton_ = button;

    getPause()->getMenuButton()->setTouchDownCallback([this](QxButton*) { backToMenu(); });
    // A scanning player has no back key: the scan frames the pause button too, which puts
    // the bar away again.
    if (Access::get().scanning()) {
        getPause()->getFocus().addButton(pauseButton_, "resume");
        pauseOffer_.addButton(pauseButton_, "pause");
    }
    // This focus holds the pause button alone and counts only while the scanner is offering a
    // pause for this scene; keyFocus asks it last.
    pauseOffer_.setEngagedWhen([this] { return Scanner::isOfferingPause(this); });

    auto slow = SlowMotionLayer::create();
    addChild(slow, kSlowMotionZOrder);
    slowMotionLayer_ = slow;

    scheduleUpdate();
    return true;
}

// Builds the layer on first use, so callers need no null check. The show callback is attached only
// to a layer built here; one handed in through setPause must bring its own for the level to scale
// with the bar.
PauseLayer* GameScene::getPause() {
    if (!pause_) {
        pause_ = PauseLayer::create();
        pause_->setShowCallback([this](bool shown, bool animated) { onPauseShow(shown, animated); });
        addChild(pause_, kPauseZOrder);
    }
    return pause_;
}

// Built only when a win first leads to the offer, so other code must test rateLayer_ rather than
// call this, which would create the layer. Closing and success both lead back into
// didHitAllTargets.
RateLayer* GameScene::getRateLayer() {
    if (!rateLayer_) {
        rateLayer_ = RateLayer::create();
        rateLayer_->setCloseCallback([this] { onRateCloseButtonPress(); });
        rateLayer_->setSuccessCallback([this] { onRateSuccess(); });
        addChild(rateLayer_, kRateZOrder);
    }
    return rateLayer_;
}

// A null level just clears the pointer. An earlier level is not removed from the scene here.
void GameScene::assignLevel(Level* level) {
    level_ = level;
    if (!level) return;
    // The level skips its slow-motion step while the pause bar is out.
    level->slowMotionOverride = [this] { return getPause()->getActive(); };
    // A level that arrives while the bar is out starts at the paused size, as onPauseShow will not
    // run again until the bar moves.
    level->setScale(pause_ && pause_->getActive() ? kPausedLevelScale : 1.0f);
    addChild(level, kLevelZOrder, kLevelTag);
}

void GameScene::togglePause() { getPause()->show(!getPause()->getActive(), true); }

KeyFocus* GameScene::keyFocus() {
    // The rating offer lies over everything while it asks; the pause bar's focus is in play
    // while it is open.
    if (rateLayer_ && rateLayer_->getFocus().isEngaged()) return &rateLayer_->getFocus();
    if (pause_ && pause_->getFocus().isEngaged()) return &pause_->getFocus();
    if (pauseOffer_.isEngaged()) return &pauseOffer_;
    return nullptr;
}

void GameScene::onKeyPressed(engine::KeyCode key) {
    KeyFocus* focus = keyFocus();
    if (key != engine::KeyCode::Select) {
        // The other keys only move a frame; with no focus in play they do nothing.
        if (focus) focus->move(key);
        return;
    }
    // A framed button takes the press. Otherwise Space, Return or a gamepad's A is the finger:
    // down at the screen's centre while held, in a level exactly as a tap there.
    if (focus && focus->isShown() && focus->activate()) return;
    engine::Director::getInstance()->getEventDispatcher()->beginKeyTouch(
        engine::Vec2(getContentSize().width / 2, getContentSize().height / 2));
}

void GameScene::onKeyReleased(engine::KeyCode key) {
    if (key != engine::KeyCode::Back && key != engine::KeyCode::Menu) return;
    // Back dismisses the rating offer as its close button does.
    if (key == engine::KeyCode::Back && rateLayer_ && rateLayer_->getFocus().isEngaged()) {
        // Back is used up here even with touch off, so it neither answers the offer a second time
        // during the fade that follows nor opens the pause bar beneath it.
        if (engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled())
            rateLayer_->onCloseButtonPress(nullptr);
        return;
    }
    togglePause();
}

// Runs from the pause layer's show callback. The animated scaling lasts PauseLayer::kMoveTime, so
// the level and the bar move together; without animation the scale is set at once.
void GameScene::onPauseShow(bool shown, bool animated) {
    if (!level_) return;
    const float target = shown ? kPausedLevelScale : 1.0f;
    if (animated) level_->runAction(engine::EaseOut::create(engine::ScaleTo::create(PauseLayer::kMoveTime, target), 1.2f));
    else level_->setScale(target);
}

void GameScene::backToMenu() {
    // Set before the fade starts, since the level can still be won or lost while it runs;
    // didHitAllTargets and playerSwingOutsideScene read it and then leave the fade alone.
    leavingForMenu_ = true;
    setTouch(false);
    fadeOut(1.0f, 0.5f,
            [] {
                char label[32];
                // Index 4 gives FROM_5_LEVEL. Even the longest int needs 23 characters with the
                // terminator, so 32 are enough.
                std::snprintf(label, sizeof label, "FROM_%i_LEVEL", GameDirector::getInstance()->getLevelIndex() + 1);
                logEvent("BUTTON_PRESS", "MENU_BUTTON_PRESS", label);
                setTouch(true);
                GameDirector::getInstance()->loadMenu();
            },
            false);
}

void GameScene::whitenLevel(Level* level) {
    // With reduced motion the level pales slowly to a soft white rather than lighting up.
    const bool soft = Access::reducedMotion();
    // A win starts its fade 0.8 seconds after this call: the plain tint of 0.3 is over by then,
    // while the soft one of 1.2 is two thirds done and finishes under the fade.
    const float time = soft ? kSoftWhitenTime : 0.3f;
    const engine::Color3B white = soft ? kSoftWhite : engine::Color3B::WHITE;
    for (const auto& path : level->getPaths()) {
        for (const auto& dot : path->getDots()) {
            // Whatever still runs on a dot is stopped so that it can't work against the tint. The
            // level's elements below keep their running actions.
            dot->stopAllActions();
            dot->runAction(engine::TintTo::create(time, white));
        }
    }
    for (const auto& element : level->getLevel_elements()) element->runAction(engine::TintTo::create(time, white));
}

// The button is switched off and faded but stays a child, since pauseButton_ still points to it
// and, with scanning on, two focuses were given it. The Back and Menu keys don't pass through the
// button and still reach togglePause.
void GameScene::retirePauseButton() {
    if (!pauseButton_) return;
    pauseButton_->setActive(false);
    pauseButton_->getContentSprite()->runAction(engine::FadeTo::create(1.0f, 0));
}

// Can run twice for one win: the first pass may stop at the rating offer, and the answer calls it
// again to move on. Score, unlocking and achievements are therefore handled on both passes, and
// the level index must not change in between. Unlocking comes before setAchievementByLevel, which
// reads the completed count.
void GameScene::didHitAllTargets(Level* level) {
    if (!level) return;
    // Holds the level until the function returns, whatever the calls below do with their own
    // references.
    engine::Ref<Level> keep(level);
    auto director = GameDirector::getInstance();
    level->runAction(engine::ScaleTo::create(10.0f, 1.2f));
    director->playSound("level_complete_1.mp3");
    const int n = director->getLevelIndex() + 1;
    if (auto* games = services::GamesService::get()) games->submitScore("Levels completed", n);
    director->unlockNextLevel();
    logEvent("LEVEL", "LEVEL_COMPLETED", std::to_string(n));
    Narrator::levelCompleted(n);
    setAchievementByLevel();
    if (leavingForMenu_) {
        // The level is won and saved, but the player asked for the menu: its fade goes on.
        level->setLevelDelegate(nullptr);
        return;
    }

    auto prefs = QxUserDefault::getInstance();
    // Offered only where there is a page to rate the game on (the build names its homepage).
    const bool offer = director->getLevelIndex() >= kRateOfferIndex && !prefs->getBoolForKey("rateshowed", false) &&
                       !PlatformManager::storePageURL().empty();
    if (!offer) {
        // With no delegate left, the level can't report another win or a failure while the fade
        // runs.
        level->setLevelDelegate(nullptr);
        setTouch(false);
        whitenLevel(level);
        // The 0.8 second wait leaves the whitened level in view before the fade begins. It is this
        // scene's action, not the level's.
        runAction(engine::Sequence::create(engine::DelayTime::create(0.8f), engine::CallFunc::create([this, n] {
                                               fadeOut(1.5f, 0.65f,
                                                       [n] {
                                                           setTouch(true);
                                                           auto d = GameDirector::getInstance();
                                                           d->loadNextLevel();
                                                           // n was captured at the win, so this doesn't depend
                                                           // on what loadNextLevel does to the index.
                                                           d->setLevelSelected(n);
                                                       },
                                                       false);
                                           })));
        retirePauseButton();
        return;
    }

    // Stored before the offer appears: the second pass through here finds it true and goes on to
    // the next level. Set any later, the answer could bring up the offer again.
    prefs->setBoolForKey("rateshowed", true);
    setTouch(false);
    whitenLevel(level);
    retirePauseButton();
    runAction(engine::Sequence::create(engine::DelayTime::create(0.8f), engine::CallFunc::create([this] {
                                           fadeOut(1.5f, 0.65f,
                                                   [this] {
                                                       // The scene stays in place behind the offer, so the
                                                       // finished level is hidden rather than removed;
                                                       // onRateSuccess and onRateCloseButtonPress still
                                                       // need level_.
                                                       if (level_) level_->setVisible(false);
                                                       setTouch(true);
                                                       getRateLayer()->setVisible(true);
                                                       // Only the stored choice moves: the level
                                                       // index stays on the level just completed,
                                                       // so the flow that resumes after the rating
                                                       // reports and unlocks that level, not the
                                                       // next one unplayed.
                                                       QxUserDefault::getInstance()->setIntegerForKey(
                                                           "selected", GameDirector::getInstance()->getLevelCompleted());
                                                   },
                                                   false);
                                       })));
}

void GameScene::onRateCloseButtonPress() {
    logEvent("BUTTON_PRESS", "CLOSE_RATE_LAYER", "FROM_GAMEPLAY");
    didHitAllTargets(level_);
}

// Continues the win just as closing does, but logs no close event.
void GameScene::onRateSuccess() { didHitAllTargets(level_); }

// The delegate goes first, so one failure can't be reported twice and start two restarts. This
// happens even when the menu's fade is under way and no restart follows.
void GameScene::playerSwingOutsideScene(Level* level, Player* player) {
    (void)player;
    if (level) level->setLevelDelegate(nullptr);
    logEvent("LEVEL", "LEVEL_FAILED", levelNumber());
    if (leavingForMenu_) return; // no restart: the menu's fade goes on
    setTouch(false);
    fadeOut(0.5f, 0.5f,
            [] {
                setTouch(true);
                GameDirector::getInstance()->restartLevel();
            },
            false);
}

// Touch is switched on for the finale, and the pause button is withdrawn while it plays.
void GameScene::didFinishedLastLevelStart(Level* level) {
    (void)level;
    setTouch(true);
    retirePauseButton();
}

// Ends a finale without the score, the whitening or the rating offer of an ordinary win. Unlocking
// again precedes the achievement steps, which depend on the completed count.
void GameScene::didFinishedLastLevel(Level* level) {
    if (level) level->setLevelDelegate(nullptr);
    GameDirector::getInstance()->unlockNextLevel();
    Narrator::levelCompleted(GameDirector::getInstance()->getLevelIndex() + 1);
    // The finales close the second and the third season: without their steps neither
    // chapter could ever be completed.
    setAchievementByLevel();
    retirePauseButton();
    runAction(engine::Sequence::create(engine::DelayTime::create(0.8f), engine::CallFunc::create([this] {
                                           fadeOut(1.5f, 0.65f,
                                                   [] {
                                                       setTouch(true);
                                                       GameDirector::getInstance()->loadNextLevel();
                                                   },
                                                   false);
                                           // The fade has already been started above, so a player
                                           // without music returns early here and still reaches
                                           // the next level.
                                           auto director = GameDirector::getInstance();
                                           const int state = director->getSoundState();
                                           if (state != SOUND_AND_MUSIC && state != SOUND_AND_MUSIC_2) return;
                                           director->setSoundState(SOUND_AND_MUSIC_2);
                                           startFinaleMusicRamp();
                                       })));
}

void GameScene::startFinaleMusicRamp() {
    // Read once, after the switch to the second track, and captured by value: each step adds to
    // this starting volume, not to the one before it, so the steps don't compound.
    const float v = engine::AudioEngine::getInstance()->getBackgroundMusicVolume();
    auto apply = [v](int i) {
        // A player who turned the music off meanwhile keeps it off.
        if (GameDirector::getInstance()->getSoundState() != SOUND_AND_MUSIC_2) return;
        engine::AudioEngine::getInstance()->setBackgroundMusicVolume(i < kRampSteps - 1 ? v + i * kRampStep
                                                                                          : kRampFinal);
    };
    // The steps are the scene's own actions: they end with it, and the next level keeps the
    // volume the last step reached.
    std::vector<engine::Ref<engine::FiniteTimeAction>> steps;
    // A delay goes before every step but the first: eight steps have seven gaps, so the swell
    // takes 3.5 seconds.
    for (int i = 0; i < kRampSteps; ++i) {
        if (i > 0) steps.emplace_back(engine::DelayTime::create(kRampInterval));
        steps.emplace_back(engine::CallFunc::create([apply, i] { apply(i); }));
    }
    // A swell still running would set volumes in turn with the new one, so it is stopped by its
    // tag first.
    stopActionByTag(kRampTag);
    auto ramp = engine::Sequence::create(steps);
    ramp->setTag(kRampTag);
    runAction(ramp);
}

// Turns the completed count into whole percentages for three chapters, ending at 16, 52 and 68
// levels. Integer division rounds towards zero, and without a games service nothing is sent.
void GameScene::setAchievementByLevel() {
    auto* games = services::GamesService::get();
    if (!games) return;
    const int c = GameDirector::getInstance()->getLevelCompleted();
    // 8 completed levels give 50 and 16 give 100. Past 16 the chapter is no longer reported.
    if (c <= 16) games->setAchievementSteps("Chapter1", c * 100 / 16);
    // The test for more than zero keeps out counts up to 16, whose result is zero or negative. 17
    // gives 100 / 36, so 2; 34 gives 50 and 52 gives 100.
    if (c <= 52 && (c - 16) * 100 / 36 > 0) games->setAchievementSteps("Chapter2", (c - 16) * 100 / 36);
    // 53 gives 6 and 68 gives 100; a higher count reports nothing.
    if (c > 52 && c <= 68) games->setAchievementSteps("Chapter3", (c - 52) * 100 / 16);
}

} // namespace game
