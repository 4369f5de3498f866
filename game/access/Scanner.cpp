#include "game/access/Scanner.h"

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "game/access/AccessSettings.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/QxTouch3D.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "game/play/GameScene.h"
#include "game/play/PauseLayer.h"
#include "game/play/RateLayer.h"
#include "game/toolkit/KeyFocus.h"

namespace game {

namespace {
const char* const kScheduleKey = "Scanner";
int gScheduleTarget = 0; // what the step is scheduled for: nothing but an address

// The focus the scan moves last frame, the frames the frame has rested, the frames the switch
// has been held in a level.
KeyFocus* gLast = nullptr;
int gFrames = 0;
int gHeld = 0;
// The attempt in play (its level) and the frames of it the pause button has been offered.
const Level* gAttempt = nullptr;
int gOffered = 0;

KeyFocus* engagedFocus() {
    KeyFocus* focus = Scanner::screenFocus();
    return focus && focus->isEngaged() ? focus : nullptr;
}

engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }
} // namespace

KeyFocus* Scanner::screenFocus(std::string* screen) {
    std::string name;
    KeyFocus* focus = nullptr;
    if (GameScene* scene = GameScene::getRunning()) {
        focus = scene->keyFocus();
        if (focus)
            name = focus == &scene->getPause()->getFocus() ? "pause" : focus == &scene->getPauseOffer() ? "level" : "rate";
    } else if (MainMenu* menu = MainMenu::current()) {
        Settings* settings = menu->getSettings();
        focus = settings ? &settings->getFocus() : &menu->getFocus();
        name = settings ? "settings" : "menu";
    }
    if (screen) *screen = name;
    return focus;
}

int Scanner::framesOnControl() { return gFrames; }

bool Scanner::isOfferingPause(GameScene* scene) {
    return Access::get().scanning() && scene && scene->getLevel() == gAttempt && gOffered < Access::get().scanStepFrames() &&
           !scene->getPause()->getActive() && dispatcher()->isTouchEnabled();
}

void Scanner::install() {
    auto* director = engine::Director::getInstance();
    auto* scheduler = director->getScheduler();
    if (!scheduler->isScheduled(kScheduleKey, &gScheduleTarget))
        scheduler->schedule([](float) { update(); }, &gScheduleTarget, 0, -1, 0, false, kScheduleKey);
    director->getEventDispatcher()->setTouchFilter([](engine::Vec2) { return takeTouch(); });
    gLast = nullptr;
    gFrames = gHeld = 0;
}

void Scanner::update() {
    const AccessSettings& settings = Access::get();
    if (!settings.scanning()) {
        gLast = nullptr;
        gFrames = gHeld = 0;
        return;
    }
    // A new attempt: its first step offers the pause button, counted once it can be pressed.
    if (GameScene* scene = GameScene::getRunning()) {
        if (scene->getLevel() != gAttempt) {
            gAttempt = scene->getLevel();
            gOffered = 0;
        } else if (dispatcher()->isTouchEnabled() && gOffered < settings.scanStepFrames()) {
            ++gOffered;
        }
    } else {
        gAttempt = nullptr;
    }
    KeyFocus* focus = engagedFocus();
    if (focus != gLast) {
        // A screen or panel came to the front: its frame shows at once where it rests.
        gLast = focus;
        gFrames = 0;
        if (focus) {
            KeyFocus::setKeysInUse(true);
            focus->wake(false);
        }
    }
    if (focus) {
        // The mouse moved: the frame stays, a scanning player has no other.
        if (!KeyFocus::keysInUse()) {
            KeyFocus::setKeysInUse(true);
            focus->wake(false);
        }
        const bool one = focus->items().size() == 1; // the pause button offered: nothing to step to
        if (!one && (!focus->isShown() || ++gFrames >= settings.scanStepFrames())) {
            focus->step();
            gFrames = 0;
        }
    }

    // In a level the switch is the finger; held long, it asks for the pause bar.
    GameScene* scene = GameScene::getRunning();
    // The frames of a transition (the dot the press launched missed, the level opens again)
    // do not count, nor do they end the hold.
    if (scene && !focus && dispatcher()->isTouchDown(engine::EventDispatcher::kKeyFinger)) {
        if (dispatcher()->isTouchEnabled() && ++gHeld == kLongPressFrames) {
            // The hold slowed the game as any hold does; the bar opens at the game's pace,
            // as it would have from a press of the pause button.
            QxTouch3D::getInstance()->set_touchEnd();
            engine::Director::getInstance()->getScheduler()->setTimeScale(1.0f);
            scene->getPause()->show(true, true);
        }
    } else {
        gHeld = 0;
    }
}

bool Scanner::takeTouch() {
    if (!Access::get().scanning()) return false;
    KeyFocus* focus = engagedFocus();
    if (!focus || !focus->isShown()) return false;
    // While a screen changes no touch is anybody's; the switch waits for the next step.
    if (!dispatcher()->isTouchEnabled()) return true;
    // A press of the switch on a framed control; one without an action of its own (the
    // rating's target) goes on as the finger it is.
    if (!focus->activate()) return false;
    gFrames = 0;
    return true;
}

} // namespace game
