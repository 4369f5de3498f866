/*
 * Builds the pause bar and runs its opening, closing and buttons. The init method makes the bar
 * just below the screen's bottom edge, hangs the buttons on it and ties touches and key focus to
 * one open flag. Opening and closing both go through show, which slides the bar, fades the dimmer
 * and tells the owner through a callback. Level steps, the rating page and the sound state are
 * handed to the game director, and the arrows are refreshed after each step made from the bar.
 */
#include "game/play/PauseLayer.h"

#include <cstdio>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Touch.h"
#include "game/frame/GameDirector.h"
#include "game/gameplay/QxGesture.h"
#include "game/platform/PlatformManager.h"
#include "game/toolkit/NoInternetMessage.h"
#include "services/Analytics.h"

namespace game {

using engine::Size;
using engine::Vec2;

namespace {
constexpr engine::Color3B kGlyphColor{230, 225, 211};
constexpr uint8_t kDimmerOpacity = 175;

void logButton(const std::string& action, const std::string& label) {
    if (auto* analytics = services::Analytics::get()) analytics->logEvent("BUTTON_PRESS", action, label, 0);
}

// The format must hold exactly one int conversion, since it goes straight to snprintf. Levels are
// counted from 0 inside and from 1 in the label, so index 4 with "FROM_%i_LEVEL" gives
// "FROM_5_LEVEL".
std::string levelLabel(const char* format) {
    char buf[64];
    std::snprintf(buf, sizeof buf, format, GameDirector::getInstance()->getLevelIndex() + 1);
    return buf;
}
} // namespace

engine::Ref<PauseLayer> PauseLayer::create() {
    engine::Ref<PauseLayer> layer(new PauseLayer());
    return layer->init() ? layer : nullptr;
}

// Defined here because the header only forward-declares QxGesture, and the unique_ptr needs the
// full type to delete it.
PauseLayer::~PauseLayer() = default;

float PauseLayer::getBarHeight() const { return 0.125f * getContentSize().height; }

// Takes ownership and deletes the gesture held before. The begin callback is put on by init alone,
// so a gesture set later must bring its own.
void PauseLayer::setGesture(QxGesture* gesture) { gesture_.reset(gesture); }

QxGesture* PauseLayer::getGesture() {
    if (!gesture_) gesture_ = std::make_unique<QxGesture>(this);
    return gesture_.get();
}

// Creates the bar on first use, so the buttons can ask for their parent in whatever order they are
// built. Later calls return the same sprite.
engine::Sprite* PauseLayer::getBar() {
    if (!bar_) {
        const Size size = getContentSize();
        const float bh = getBarHeight();
        auto bar = engine::Sprite::create();
        bar->setTextureRect(engine::Rect(0, 0, size.width, bh));
        bar->setColor(engine::Color3B::BLACK);
        bar->setOpacity(50);
        // The position is the bar's centre, so half a height below zero hides it entirely. On a
        // screen 640 high the bar is 80 high and waits at y = -40; open, it stands at 40.
        bar->setPosition(size.width / 2, -bh / 2);
        addChild(bar, 1);
        bar_ = bar;
    }
    return bar_;
}

LumButton* PauseLayer::getMenuButton() {
    if (!menuButton_) {
        const float bh = getBarHeight();
        auto button = LumButton::createWithType(LUMBUTTON::MENU, Size(0.55f * bh, 0.55f * bh));
        button->setTouchAreaScale(1.8f);
        button->pressType = BUTTON_PRESS_TYPE::OPACITY;
        button->setPosition(getBar()->getContentSize().width / 2, bh / 2);
        getBar()->addChild(button);
        menuButton_ = button;
    }
    return menuButton_;
}

// Makes a picture button on the bar; x is a fraction of the bar's width, so 0.4 and 0.6 place two
// buttons evenly around the menu button in the middle.
LumButton* PauseLayer::makeBarButton(LUMBUTTON::TYPE type, const char* picture, float x) {
    const float bh = getBarHeight();
    auto button = LumButton::createWithType(type, Size(0.55f * bh, 0.55f * bh * 0.96226f));
    button->setOpacity(0);
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    engine::Sprite* content = button->getContentSprite();
    content->setTexture(picture);
    content->setColor(kGlyphColor);
    const float pictureHeight = content->getContentSize().height;
    // Scales the picture to 0.35 of the bar's height whatever its file size: with a bar of 80 and
    // a picture 56 high the scale is 28 / 56 = 0.5. A picture without height keeps its scale,
    // which avoids a division by zero.
    if (pictureHeight > 0) button->setContentScale(0.35f * bh / pictureHeight);
    button->setTouchAreaScale(1.5f);
    button->setPosition(x * getBar()->getContentSize().width, bh / 2);
    getBar()->addChild(button);
    return button;
}

bool PauseLayer::init() {
    if (!VellLayer::init()) return false;
    const Size size = getContentSize();
    const float bh = getBarHeight();
    getBar();
    // The backdrop is the dimmer: clear until the bar opens.
    getBackground()->setOpacity(0);

    getGesture()->setBeginCallback([this](engine::Touch* touch) { return onTouchBegan(touch); });

    getMenuButton();

    rateButton_ = makeBarButton(LUMBUTTON::RATE, "MainMenu/rateButton.png", 0.4f);
    rateButton_->setTouchDownCallback([this](QxButton*) { onRateButtonPress(); });
    // Without a homepage there is nowhere to rate the game: no button (and no frame on it).
    if (PlatformManager::storePageURL().empty()) {
        rateButton_->setVisible(false);
        rateButton_->setActive(false);
    }

    soundButton_ = makeBarButton(LUMBUTTON::SOUND, "MainMenu/soundButton.png", 0.6f);
    soundButton_->setTouchDownCallback([this](QxButton*) { onSoundButtonPress(); });
    soundButton_->soundButtonChangeState(false);

    auto left = LumButton::createWithType(LUMBUTTON::PAUSE_LEFT_ARROW, Size(0.15f * size.width, bh));
    left->pressType = BUTTON_PRESS_TYPE::OPACITY;
    left->setAnchorPoint(Vec2(0, 0.5f));
    left->setPosition(0, bh / 2);
    left->setTouchDownCallback([this](QxButton*) {
        GameDirector::getInstance()->switchPausePreviousLevel();
        // The step changes which neighbours exist, so both arrows are worked out again, not just
        // the pressed one.
        refreshLevelArrowState();
    });
    getBar()->addChild(left, 10);
    leftArrow_ = left;

    auto right = LumButton::createWithType(LUMBUTTON::PAUSE_RIGHT_ARROW, Size(0.15f * size.width, bh));
    right->pressType = BUTTON_PRESS_TYPE::OPACITY;
    right->setAnchorPoint(Vec2(1, 0.5f));
    right->setPosition(size.width, bh / 2);
    right->setTouchDownCallback([this](QxButton*) {
        GameDirector::getInstance()->switchPauseNextLevel();
        refreshLevelArrowState();
    });
    getBar()->addChild(right, 10);
    rightArrow_ = right;

    refreshLevelArrowState();

    // Left to right as the bar shows them; the menu button, in the middle, first.
    focus_.addButtons({{leftArrow_, "previous level"},
                       {rateButton_, "rate"},
                       {menuButton_, "menu"},
                       {soundButton_, "sound"},
                       {rightArrow_, "next level"}});
    focus_.setDefault(menuButton_);
    // Tying the focus to the open flag keeps the keys off the buttons while the bar is hidden.
    focus_.setEngagedWhen([this] { return active_; });
    return true;
}

// Looks for the slide by its tag, so other actions on the bar don't count. It reads the field
// directly and never creates the bar.
bool PauseLayer::isMoving() const { return bar_ && bar_->getNumberOfRunningActionsByTag(kMoveTag) > 0; }

void PauseLayer::show(bool shown, bool animated) {
    // The bar ignores requests while it slides.
    if (isMoving()) return;
    if (shown) {
        // The flag rises at the start of an opening but, in an animated closing, falls only when
        // the slide ends. Touches in between are turned down by isMoving.
        active_ = true;
        focus_.wake();
    }
    const Size size = getContentSize();
    const float bh = getBarHeight();
    const Vec2 target(size.width / 2, shown ? bh / 2 : -bh / 2);
    engine::Sprite* bar = getBar();
    engine::Sprite* dimmer = getBackground();

    if (animated) {
        auto move = engine::EaseOut::create(engine::MoveTo::create(kMoveTime, target), 1.2f);
        if (shown) {
            // The tag goes on the outermost action, the one handed to the bar; isMoving counts
            // that one.
            move->setTag(kMoveTag);
            bar->runAction(move);
        } else {
            auto seq = engine::Sequence::create(move, engine::CallFunc::create([this] { active_ = false; }));
            seq->setTag(kMoveTag);
            bar->runAction(seq);
            // The message is a child of the layer and not of the bar, so it doesn't slide away and
            // has to be faded separately. Stopping its actions first ends a flash that would fight
            // the fade.
            if (noInternetLabel_) {
                noInternetLabel_->stopAllActions();
                noInternetLabel_->runAction(engine::EaseOut::create(engine::FadeTo::create(kMoveTime, 0), 1.2f));
            }
        }
        dimmer->runAction(engine::EaseOut::create(engine::FadeTo::create(kMoveTime, shown ? kDimmerOpacity : 0), 1.2f));
    } else {
        if (!shown) active_ = false;
        bar->setPosition(target);
        dimmer->setOpacity(0);
    }
    if (showCallback_) {
        // The callback runs as the slide starts, not when it ends, and is skipped for an ignored
        // request. Calling a copy lets it replace the stored callback without destroying the
        // function being run.
        auto cb = showCallback_;
        cb(shown, animated);
    }
}

bool PauseLayer::onTouchBegan(engine::Touch* touch) {
    if (isMoving() || !active_) return false;
    // The bar's bounding box is in the layer's coordinates, so the touch is converted to them
    // before the test.
    const Vec2 local = convertToNodeSpace(touch->getLocation());
    if (getBar()->getBoundingBox().containsPoint(local)) return true;
    // A tap anywhere above the bar closes it.
    show(false, true);
    return true;
}

// Starts by enabling both arrows and then dims those that lead nowhere, so it can be called
// repeatedly and an arrow recovers once its level becomes reachable. At index 0 the left arrow is
// always off.
void PauseLayer::refreshLevelArrowState() {
    for (LumButton* arrow : {leftArrow_, rightArrow_}) {
        if (!arrow) continue;
        arrow->getContentSprite()->setOpacity(255);
        arrow->setActive(true);
    }
    auto director = GameDirector::getInstance();
    if (rightArrow_ && !director->nextLevelUnlocked(0)) {
        rightArrow_->getContentSprite()->setOpacity(kDimmedArrowOpacity);
        rightArrow_->setActive(false);
    }
    if (leftArrow_ && director->getLevelIndex() == 0) {
        leftArrow_->getContentSprite()->setOpacity(kDimmedArrowOpacity);
        leftArrow_->setActive(false);
    }
}

void PauseLayer::onRateButtonPress() {
    // Offline, the press ends with the message: nothing is logged and the director isn't asked to
    // open anything.
    if (!PlatformManager::isInternetConnection()) {
        showNoInternetConnection();
        return;
    }
    logButton("HEARTS_BUTTON", levelLabel("FROM_PAUSE_AND_LEVEL%i"));
    GameDirector::getInstance()->onRateButtonPress();
}

void PauseLayer::onSoundButtonPress() {
    static const char* const kStateNames[] = {"SOUND_AND_MUSIC", "ONLY_SOUND", "NO_MUSIC_NO_SOUND"};
    const int state = GameDirector::getInstance()->getSoundState();
    // The state is read before the button handles the press, so the log names the state the player
    // pressed in. The range test guards the three-name table; another value is not logged, but the
    // press still goes through.
    if (state >= 0 && state < 3) logButton(kStateNames[state], levelLabel("FROM_%i_LEVEL"));
    soundButton_->onSoundButtonPress(soundButton_);
}

void PauseLayer::showNoInternetConnection() {
    const Size size = getContentSize();
    // The label is made at the first failure and reused, so repeated presses flash one label
    // instead of stacking several.
    if (!noInternetLabel_) {
        auto label = createNoInternetLabel(size);
        label->setPosition(size.width / 2, 0.16f * size.height);
        addChild(label);
        noInternetLabel_ = label;
    }
    flashNoInternetLabel(noInternetLabel_, kMessageTag);
}

} // namespace game
