/*
 * Builds the standard buttons by kind and, for the sound kind, shows the sound state with two
 * waves that swing in and out of masks. Creation stores the kind and size first, then configure()
 * reads them back to load the picture, place it and scale it. The waves are not made at creation
 * but by the first soundButtonChangeState() call. A press works out the next state, hands it to
 * GameDirector, and then lets soundButtonChangeState() read it back and animate.
 */
#include "game/toolkit/LumButton.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/scene/ClippingNode.h"
#include "game/access/AccessSettings.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"

namespace game {

using engine::Color3B;
using engine::Rect;
using engine::Size;
using engine::Vec2;

namespace {
constexpr Color3B kGlyphColor{230, 225, 211};
constexpr Color3B kWhite{255, 255, 255};
// The warm pair appears in state 3 alone. States 0 and 3 both show both waves, so colour is what
// tells them apart.
constexpr Color3B kSmallWarm{244, 74, 62};
constexpr Color3B kLargeWarm{248, 160, 44};

// Relies on the four arrow kinds being numbered 7 to 10 without a gap; a kind given a number in
// that range would be treated as an arrow.
bool isArrow(LUMBUTTON::TYPE t) { return t >= LUMBUTTON::PAUSE_LEFT_ARROW && t <= LUMBUTTON::RIGHT_ARROW; }
} // namespace

engine::Ref<LumButton> LumButton::createWithType(LUMBUTTON::TYPE type, const Size& size) {
    engine::Ref<LumButton> button(new LumButton());
    button->getContentSprite();
    // soundButtonChangeState() checks this tag rather than type_, so a sound button given another
    // tag no longer shows its waves.
    button->setTag(type);
    button->type_ = type;
    // Must come before configure(), which takes the button's size from here.
    button->storeSize(size);
    if (!button->init()) return nullptr;
    button->configure();
    return button;
}

void LumButton::configure() {
    const Size size = getButtonSize();
    applyButtonRect(size);
    setOpacity(0);
    engine::Sprite* content = getContentSprite();
    content->setPosition(getContentSize().width / 2, getContentSize().height / 2);

    switch (type_) {
    case LUMBUTTON::LEVEL_SWITCH:
        content->setTexture("level_switch.png");
        // Faint by design; whole with high contrast.
        content->setOpacity(Access::get().highContrast ? 255 : 100);
        break;
    case LUMBUTTON::MENU:
        content->setTexture("menu_btn.png");
        break;
    default:
        break;
    }
    if (isArrow(type_)) {
        setOpacity(0);
        content->setTexture("MainMenu/arrow.png");
        content->setColor(kGlyphColor);
        // The pause arrows sit at the screen edges, the season arrows face the pages between them.
        const bool outerLeft = type_ == LUMBUTTON::PAUSE_LEFT_ARROW || type_ == LUMBUTTON::RIGHT_ARROW;
        // Side and direction are chosen separately: in a button 200 wide, PAUSE_LEFT_ARROW and
        // RIGHT_ARROW sit at x = 50, the other two at x = 150, while the flip goes to the two
        // right arrows.
        content->setPosition((outerLeft ? 0.25f : 0.75f) * size.width, 0.5f * size.height);
        content->setFlippedX(type_ == LUMBUTTON::PAUSE_RIGHT_ARROW || type_ == LUMBUTTON::RIGHT_ARROW);
        setContentScale(0.85f);
    }

    // A built-in picture left at its natural scale is stretched over the whole button.
    const Rect box = content->getBoundingBox();
    // Width and height are scaled separately, so proportions may change: an 80x40 picture in a
    // 160x120 button gets scales 2 and 3. The size checks avoid dividing by zero when no picture
    // is loaded yet.
    if (getContentScaleX() == 1.0f && getContentScaleY() == 1.0f && box.size.width > 0 && box.size.height > 0) {
        setContentScaleX(size.width / box.size.width);
        setContentScaleY(size.height / box.size.height);
    }
}

std::vector<engine::Node*> LumButton::framedParts() {
    std::vector<engine::Node*> parts = QxButton::framedParts();
    // Each wave shows only inside its mask: the clip's rectangle is where it can be seen.
    for (int tag : {kSmallClipTag, kLargeClipTag})
        if (engine::Node* clip = getContentSprite()->getChildByTag(tag)) parts.push_back(clip);
    return parts;
}

engine::Sprite* LumButton::getSmallWave() const {
    auto* self = const_cast<LumButton*>(this);
    engine::Node* clip = self->getContentSprite()->getChildByTag(kSmallClipTag);
    return clip ? static_cast<engine::Sprite*>(clip->getChildByTag(kSmallWaveTag)) : nullptr;
}

engine::Sprite* LumButton::getLargeWave() const {
    auto* self = const_cast<LumButton*>(this);
    engine::Node* clip = self->getContentSprite()->getChildByTag(kLargeClipTag);
    return clip ? static_cast<engine::Sprite*>(clip->getChildByTag(kLargeWaveTag)) : nullptr;
}

void LumButton::buildWave(int clipTag, int waveTag, const char* waveFile, const char* maskFile, float xFactor,
                          float pulseDelay) {
    engine::Sprite* content = getContentSprite();
    // Read once, when the wave is built: the speaker picture must be loaded by then, and a later
    // change of its size does not move the waves.
    const Size speaker = content->getContentSize();

    auto wave = engine::Sprite::create(waveFile);
    wave->setTag(waveTag);
    wave->setColor(kGlyphColor);
    // The wave swings about a point one and a half widths left of its edge, so that a turn
    // of 120 degrees carries it out of its mask.
    wave->setAnchorPoint(Vec2(-1.5f, 0.5f));

    auto mask = engine::Sprite::create(maskFile);
    mask->setAnchorPoint(Vec2(0.5f, 0.5f));
    auto clip = engine::ClippingNode::create(mask);
    clip->setTag(clipTag);
    // The clip takes the wave's size, which also gives KeyFocus::boxOf() a box to frame; it drops
    // parts of zero width or height.
    clip->setContentSize(wave->getContentSize());
    clip->setAnchorPoint(Vec2(0.5f, 0.5f));
    clip->setPosition(xFactor * speaker.width, 0.5f * speaker.height);
    clip->setAlphaThreshold(0.05f);
    const Size clipSize = clip->getContentSize();
    mask->setPosition(clipSize.width / 2, clipSize.height / 2);
    // Centres the unrotated wave in the clip in spite of its far anchor. With a wave 20 wide the
    // anchor goes to 10 - 40 = -30, and the left edge, 1.5 widths further right, lands at 0.
    wave->setPosition(clipSize.width / 2 - 2 * wave->getContentSize().width, clipSize.height / 2);
    clip->addChild(wave);
    content->addChild(clip);

    // The pulse changes opacity only and carries neither swing tag, so it runs alongside the
    // rotation and goes on when a press stops the swings.
    auto pulse = engine::Sequence::create(engine::EaseInOut::create(engine::FadeTo::create(1.0f, 160), 2.0f),
                                          engine::EaseInOut::create(engine::FadeTo::create(1.0f, 255), 2.0f));
    auto forever = engine::RepeatForever::create(pulse);
    if (pulseDelay > 0) wave->runAction(engine::Sequence::create(engine::DelayTime::create(pulseDelay), forever));
    else wave->runAction(forever);
}

void LumButton::soundButtonChangeState(bool animated) {
    if (getTag() != LUMBUTTON::SOUND) return;
    engine::Sprite* content = getContentSprite();
    if (!content->getChildByTag(kSmallClipTag))
        buildWave(kSmallClipTag, kSmallWaveTag, "MainMenu/soundWave1.png", "MainMenu/soundMask1.png", 1.5f, 0.0f);
    if (!content->getChildByTag(kLargeClipTag))
        buildWave(kLargeClipTag, kLargeWaveTag, "MainMenu/soundWave2.png", "MainMenu/soundMask2.png", 1.85f, 0.5f);

    engine::Sprite* small = getSmallWave();
    engine::Sprite* large = getLargeWave();
    const int state = GameDirector::getInstance()->getSoundState();
    // State 0 shows both waves, 1 the small one, 2 none and 3 both; any other value hides both.
    // Only 0 and 3 set colours, so in state 1 the small wave keeps the one it had.
    const bool smallShown = state == 0 || state == 1 || state == 3;
    const bool largeShown = state == 0 || state == 3;
    if (state == 0) {
        small->setColor(kWhite);
        large->setColor(kWhite);
    } else if (state == 3) {
        small->setColor(kSmallWarm);
        large->setColor(kLargeWarm);
    }

    if (!animated) {
        small->setRotation(smallShown ? 0.0f : kHiddenRotation);
        large->setRotation(largeShown ? 0.0f : kHiddenRotation);
        return;
    }

    auto showSmall = [] {
        engine::Ref<engine::Action> a = engine::EaseElasticOut::create(engine::RotateTo::create(0.5f, 0.0f), 0.8f);
        a->setTag(kShowActionTag);
        return a;
    };
    if (smallShown) {
        small->runAction(showSmall());
    } else {
        // Waves leave from the outside in, the small one 0.08 s after the large; they appear from
        // the inside out, the large one 0.06 s after the small.
        auto hide = engine::Sequence::create(engine::DelayTime::create(0.08f),
                                             engine::EaseIn::create(engine::RotateTo::create(0.3f, kHiddenRotation), 1.8f));
        hide->setTag(kHideActionTag);
        small->runAction(hide);
    }
    if (largeShown) {
        auto show = engine::Sequence::create(engine::DelayTime::create(0.06f),
                                             engine::EaseElasticOut::create(engine::RotateTo::create(0.5f, 0.0f), 0.8f));
        show->setTag(kShowActionTag);
        large->runAction(show);
    } else {
        engine::Ref<engine::Action> hide =
            engine::EaseIn::create(engine::RotateTo::create(0.3f, kHiddenRotation), 2.0f);
        hide->setTag(kHideActionTag);
        large->runAction(hide);
    }
}

void LumButton::onSoundButtonPress(QxButton* sender) {
    (void)sender;
    // A quick second press must not fight the first press's swing.
    for (engine::Sprite* wave : {getSmallWave(), getLargeWave()}) {
        if (!wave) continue;
        wave->stopAllActionsByTag(kShowActionTag);
        wave->stopAllActionsByTag(kHideActionTag);
    }
    // With nothing stored the state counts as 0, so the first press goes to 1.
    const int current = QxUserDefault::getInstance()->getIntegerForKey("SoundStatus", 0);
    const int states = GameDirector::getInstance()->getLevelCompleted() > 51 ? 4 : 3;
    // State 3 can also come from a finale before the fourth state is unlocked, and the stored
    // value may be anything: step from any state past the last back to the first instead of
    // into a state that does not exist.
    const int next = current < 0 || current >= states - 1 ? 0 : current + 1;
    // Has to precede the redraw, which asks GameDirector for the state.
    GameDirector::getInstance()->setSoundState(next);
    soundButtonChangeState(true);
}

} // namespace game
