/*
 * Stages the rating question as a level and carries it from fade-in to fade-out. After the
 * background has darkened, configure builds the title, the target and the dot on its path. A hit
 * goes through the custom aim effect to hitAim, which blocks touches, fills the target and then
 * leads to the rating page, the success callback and the close. The close button takes the same
 * closing path directly. One closed flag guards that path and also stops late building, so closing
 * works at every stage.
 */
#include "game/play/RateLayer.h"

#include "game/frame/Counter.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "game/access/AccessSettings.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SpaceDirector.h"
#include "game/platform/PlatformManager.h"
#include "game/toolkit/NoInternetMessage.h"
#include "game/toolkit/QxLanguage.h"
#include "services/Analytics.h"

namespace game {

using engine::Size;
using engine::Vec2;

namespace {
constexpr engine::Color3B kCloseColor{138, 129, 117};

void logButton(const std::string& action) {
    if (auto* analytics = services::Analytics::get()) analytics->logEvent("BUTTON_PRESS", action, "", 0);
}

// Switches touches at the director's dispatcher, so it reaches beyond this layer. Whoever turns
// them off must see that they come back on: hitAim does the first, switchLevelAfterPurchase the
// second.
void setTouch(bool on) { engine::Director::getInstance()->getEventDispatcher()->setTouchEnabled(on); }

// Waits, then fades in: how every part of the question appears.
engine::Ref<engine::Action> appear(float delay, float duration) {
    // The fade starts from the node's current opacity, so callers set it to 0 first; otherwise the
    // part would show during the delay.
    return engine::Sequence::create(engine::DelayTime::create(delay), engine::FadeTo::create(duration, 255));
}

// Fades a part out for the close, cancelling a fade-in that may still be running.
void vanish(engine::Node* node) {
    // Accepts null because the question may close before its parts, or the offline message, were
    // made.
    if (!node) return;
    node->stopAllActions();
    node->runAction(engine::FadeTo::create(0.8f, 0));
}
} // namespace

engine::Ref<RateLayer> RateLayer::create() {
    engine::Ref<RateLayer> layer(new RateLayer());
    return layer->init() ? layer : nullptr;
}

bool RateLayer::init() {
    if (!Level::init()) return false;
    setEnableSlowmotion(false);
    useCustomAimHitEffect = true;
    // Sends a hit to hitAim in place of the level's standard effect; the whole success path hangs
    // on this callback.
    aimHitEffectCallback = [this](Aim* aim) { hitAim(aim); };

    const Size size = getContentSize();
    engine::Sprite* background = getBackground();
    background->setColor(VellLayer::kColor);
    background->setOpacity(0);
    // The parts are built only once the background has taken half a second to darken. Closing
    // during that time stops this sequence.
    background->runAction(engine::Sequence::create(engine::FadeTo::create(0.5f, 253),
                                                   engine::CallFunc::create([this] { configure(); })));

    auto close = QxButton::createWithSize(Size(0.2f * size.width, 0.2f * size.width));
    close->setOpacity(0);
    close->pressType = BUTTON_PRESS_TYPE::OPACITY;
    close->setAnchorPoint(Vec2(0.5f, 0.5f));
    engine::Sprite* picture = close->getContentSprite();
    picture->setTexture("closeButton.png");
    picture->setColor(kCloseColor);
    close->setPosition(0.94f * size.width, 0.9f * size.height);
    close->setScale(0.8f);
    // The button works at once, although its picture starts to appear only after 1.2 seconds. That
    // is why a close can come before configure.
    close->setActive(true);
    picture->setOpacity(0);
    picture->runAction(appear(1.2f, 1.0f));
    close->setTouchDownCallback([this](QxButton* sender) { onCloseButtonPress(sender); });
    addChild(close);
    closeButton_ = close;
    return true;
}

void RateLayer::configure() {
    // A question closed before it was built stays unbuilt.
    if (configured_ || closed_) return;
    configured_ = true;
    Level::configure();
    auto prefs = QxUserDefault::getInstance();
    // Saved when the question is built, so one closed earlier leaves the counter as it was.
    prefs->setIntegerForKey("rateCounter", nextCount(prefs->getIntegerForKey("rateCounter", 0)));

    const Size size = getContentSize();
    auto space = SpaceDirector::getInstance();
    const std::string font = QxLanguage::getFontName();

    auto title = engine::Label::createWithTTF("Do you like the game?", font, space->getScaledFontSize(26));
    title->setColor(kTextColor);
    // Counted from 0, letters 7 to 10 of the title are the word "like". Changing the text means
    // changing these numbers too.
    title->setLetterColor(7, 10, engine::Color3B::WHITE);
    title->setOpacity(0);
    title->runAction(engine::FadeTo::create(1.4f, 255));
    addChild(title);
    title_ = title;

    auto target = Aim::createWithRadius(0.2f * size.height);
    target->setPosition(0.65f * size.width, 0.42f * size.height);
    addAim(target);
    addChild(target);
    target_ = target;
    engine::Sprite* body = target->getBody();
    body->setOpacity(0);
    // Larger texts keep the question on the screen: it stands four of its heights above the
    // target, so a tall one is made smaller until its top is in.
    if (Access::get().textSize > AccessSettings::kTextSizes.front()) {
        // The title's centre stands four heights above the target and its top another half, hence
        // 4.5. On a screen 640 high the target is at 268.8, so the room is (614.4 - 268.8) / 4.5 =
        // 76.8, and a title that tall ends exactly at 614.4.
        const float room = (0.96f * size.height - target->getPositionY()) / 4.5f;
        const float h = title->getBoundingBox().size.height;
        if (h > room && h > 0) title->setScale(room / h);
        // Measured after the height step, so the width factor multiplies the scale already set: a
        // title 1200 wide on a screen of 1000 shrinks by a further 0.75.
        const float w = title->getBoundingBox().size.width;
        if (w > 0.9f * size.width) title->setScale(title->getScale() * 0.9f * size.width / w);
    }
    // Must follow the scaling, because the distance is taken from the title's final height.
    title->setPosition(size.width / 2, target->getPositionY() + 4 * title->getBoundingBox().size.height);

    auto rate = engine::Label::createWithTTF("Rate", font, space->getScaledFontSize(27));
    rate->setColor(kTextColor);
    rate->setPosition(body->getContentSize().width / 2, body->getContentSize().height / 2);
    rate->setOpacity(0);
    body->addChild(rate);
    rateLabel_ = rate;
    body->runAction(appear(0.3f, 1.4f));
    rate->runAction(appear(0.3f, 1.4f));

    auto path = Path::createLine(0.2f * size.height, 0);
    // The same height as the target, to its left, so the two stand on one line across the screen.
    path->setPosition(0.33f * size.width, 0.42f * size.height);
    path->setRotation(90);
    addPath(path);
    addChild(path);
    path_ = path;
    for (const auto& dot : path->dots()) {
        dot->setOpacity(0);
        dot->runAction(appear(0.3f, 1.4f));
    }

    auto player = Player::createWithSize(getPlayerSize());
    path->addChild(player);
    player->getBody()->setOpacity(0);
    player->setSpeedScale(2.0f);
    player->setAutoRotate(false);
    player->setActive(true);
    player->setPath(path);
    addPlayer(player);
    player->getBody()->runAction(appear(0.3f, 1.4f));
    player_ = player;

    // The target leaves the key focus once hit, so Select can't launch another shot while the
    // success steps run.
    focus_.add({body, [this] { return !targetHit_; }, nullptr, "rate"});
    focus_.addButton(closeButton_, "close");
    focus_.setDefault(body);
    focus_.setEngagedWhen([this] { return !closed_ && isVisible(); });
    focus_.wake();
}

// Replaces the level's own handling without calling it. The rest of the hit is handled in hitAim.
void RateLayer::didHitTarget(Aim* aim, Player* player) {
    (void)aim;
    (void)player;
    for (const auto& p : getPlayers()) p->setActive(true);
    GameDirector::getInstance()->playSound("hit_0_0.mp3");
}

bool RateLayer::onTouchBegan(engine::Touch* touch) {
    // Once closed, the question swallows every touch until the next screen replaces it.
    if (closed_) return true;
    // The connection is checked at each touch, so the dot can be launched as soon as it returns.
    // Offline, the touch is used up by the message and never reaches the level.
    if (PlatformManager::isInternetConnection()) return Level::onTouchBegan(touch);
    showNoInternetConnection();
    return true;
}

void RateLayer::hitAim(Aim* aim) {
    // Touches stay off for the 0.3 seconds of the filling, so the player can't shoot or close
    // before the success step.
    setTouch(false);
    targetHit_ = true;
    if (filledTarget_) filledTarget_->removeFromParent();
    auto filled = engine::Sprite::create("aim_0_filled.png");
    filled->setPosition(aim->getContentSize().width / 2, aim->getContentSize().height / 2);
    filled->setColor(engine::Color3B::WHITE);
    filled->setScale(0);
    aim->addChild(filled);
    filledTarget_ = filled;

    const float w = filled->getContentSize().width;
    // Fits the filled picture to the target's width: a picture 200 wide on a target of 100 gets
    // 0.5. A picture without width falls back to 1 to avoid dividing by zero.
    const float s = w > 0 ? aim->getContentSize().width / w : 1.0f;
    filled->runAction(engine::Sequence::create(engine::EaseElasticOut::create(engine::ScaleTo::create(0.3f, s), 3.0f),
                                               engine::CallFunc::create([this] { successStep(); })));

    engine::Sprite* body = aim->getBody();
    engine::Sprite* filledRaw = filled;
    engine::Label* rate = rateLabel_;
    // Runs beside the growth above and waits the same 0.3 seconds, so the pulse takes over the
    // scale when the growth is done. The body and its label are hidden only then, when the filled
    // picture covers them. The pulse swings between s and s + 0.1, one round a second.
    filled->runAction(engine::Sequence::create(
        engine::DelayTime::create(0.3f), engine::CallFunc::create([filledRaw, body, rate, s] {
            body->setOpacity(0);
            if (rate) rate->setOpacity(0);
            auto pulse = engine::RepeatForever::create(engine::Sequence::create(
                engine::EaseInOut::create(engine::ScaleTo::create(0.5f, s + 0.1f), 2.2f),
                engine::EaseInOut::create(engine::ScaleTo::create(0.5f, s), 2.2f)));
            pulse->setTag(kPulseTag);
            filledRaw->runAction(pulse);
        })));
}

void RateLayer::successStep() {
    GameDirector::getInstance()->onRateButtonPress();
    logButton("YES_RATE_LAYER");
    switchLevelAfterPurchase();
}

// Touches come back first, so the callback and whatever it shows can use them. After a hit both
// callbacks run, success before close.
void RateLayer::switchLevelAfterPurchase() {
    setTouch(true);
    // The callback may drop the owner's last reference; this one keeps the layer alive for the
    // close that follows.
    engine::Ref<RateLayer> keep(this);
    if (successCallback_) {
        auto cb = successCallback_;
        cb();
    }
    onCloseButtonPress(nullptr);
}

void RateLayer::onCloseButtonPress(QxButton* sender) {
    (void)sender;
    // Makes closing happen once. The flag is set before the callback runs, so a callback that
    // closes the layer again returns here.
    if (closed_) return;
    logButton("CLOSE_RATE_LAYER");
    closed_ = true;
    if (player_) player_->setIsActive(false);

    vanish(title_);
    if (target_) {
        // After a hit the body and label lie under the filled picture, so they are cleared at
        // once; fading them would let them show through it.
        if (targetHit_) {
            target_->getBody()->setOpacity(0);
            if (rateLabel_) rateLabel_->setOpacity(0);
        } else {
            vanish(target_->getBody());
            vanish(rateLabel_);
        }
    }
    // The filled target keeps pulsing while it fades.
    if (filledTarget_) filledTarget_->runAction(engine::FadeTo::create(0.8f, 0));
    if (player_) vanish(player_->getBody());
    if (closeButton_) {
        // Only the picture needs fading: the button itself has been at opacity 0 since init.
        vanish(closeButton_->getContentSprite());
        closeButton_->setActive(false);
    }
    if (path_)
        for (const auto& dot : path_->dots()) vanish(dot);
    vanish(noInternetLabel_);

    engine::Ref<RateLayer> keep(this);
    if (closeCallback_) {
        auto cb = closeCallback_;
        cb();
    }
    engine::Sprite* background = getBackground();
    // Also cancels the opening sequence, so configure isn't called after an early close. The
    // background then waits 0.8 seconds for the parts to fade and takes 1.4 more to clear, 2.2 in
    // all.
    background->stopAllActions();
    background->runAction(engine::Sequence::create(engine::DelayTime::create(0.8f), engine::FadeTo::create(1.4f, 0)));
}

void RateLayer::showNoInternetConnection() {
    if (closed_) return;
    const Size size = getContentSize();
    if (!noInternetLabel_) {
        auto label = createNoInternetLabel(size);
        // Before configure has run there is no target, so the height it will get is used and the
        // message lands in the same place. It sits 4.5 of its own heights lower: with a label 20
        // high, 90 below the target's centre.
        const float targetY = target_ ? target_->getPositionY() : 0.42f * size.height;
        label->setPosition(size.width / 2, targetY - 4.5f * label->getBoundingBox().size.height);
        addChild(label);
        noInternetLabel_ = label;
    }
    flashNoInternetLabel(noInternetLabel_, kMessageTag);
}

} // namespace game
