/*
 * Sets out a range of dots with climbers and targets, then plays a timed show in place of the
 * usual ending. configure() has to run before play, because the show uses the pointers it stores
 * without checking them; createConfigured() does both steps. Play is left to Level until
 * didHitTarget() finds both the targets and the players gone, and from then on everything runs as
 * actions started together by startClosingSequence(). The chain on the logo in raiseLogo() is the
 * backbone: it calls the later steps and ends by telling the delegate. The sky, mountain and music
 * run beside it on their own clocks, so a changed delay must be checked against the others.
 */
#include "game/levels/mountain/LevelMountain.h"

#include "game/levels/SpecialLevels.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Random.h"
#include "engine/core/AudioEngine.h"
#include "engine/scene/Label.h"
#include "game/access/TextSize.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SoundState.h"
#include "game/frame/SpaceDirector.h"
#include "game/frame/VellLayer.h"
#include "game/gameplay/PathParser.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

using engine::Ref;
using engine::Vec2;

namespace {
constexpr engine::Color3B kLogoColor{211, 191, 160};
constexpr engine::Color3B kNotTheEndColor{245, 73, 63};
const char* const kNotTheEndText = "Bonus levels";
constexpr float kGround = 0.1f;        // the mountain's foot, of the height
constexpr float kLogoWidth = 0.15f;    // of the width, at the start
constexpr float kLogoEndWidth = 0.35f; // of the width, at the end
constexpr int kClimbers = 3;
// Counted in dots of the climbing path: the three climbers start at dots 0, 25 and 50.
constexpr int kClimberSpacing = 25; // dots between the climbers
constexpr float kAimSize = 0.175f;  // of the height
struct AimSpot {
    float size, dx, y; // of kAimSize; of the mountain's width from the centre; of the height
};
constexpr AimSpot kAims[] = {{0.75f, -0.25f, 0.8f}, {0.85f, 0, 0.85f}, {0.75f, 0.25f, 0.8f}};

// The music's fade at the end of the season: ten steps 0.3 s apart, the last one to silence.
constexpr int kMusicSteps = 10;
constexpr float kMusicInterval = 0.3f;
constexpr float kMusicStep = 0.035f;

// Draws whole tenths of a second: 25 to 40 gives waits between 2.5 and 4.0 s.
float tenths(int lo, int hi) { return static_cast<float>(engine::Random::intInRange(lo, hi)) / 10.0f; }

// The wait belongs to the returned sequence, so inside a Spawn it delays this action and not its
// neighbours.
Ref<engine::FiniteTimeAction> after(float seconds, Ref<engine::FiniteTimeAction> action) {
    return engine::Sequence::create(engine::DelayTime::create(seconds), action);
}
Ref<engine::FiniteTimeAction> call(std::function<void()> fn) { return engine::CallFunc::create(std::move(fn)); }
Ref<engine::FiniteTimeAction> easeInOut(engine::ActionInterval* a, float rate) {
    return engine::EaseInOut::create(a, rate);
}
} // namespace

// Gives a null Ref when init() fails. The level is still empty here; configure() fills it.
Ref<LevelMountain> LevelMountain::create() {
    Ref<LevelMountain> level(new LevelMountain());
    return level->init() ? level : nullptr;
}

bool LevelMountain::init() { return Level::init(); }

void LevelMountain::configure() {
    Level::configure();
    // The closing sequence reports the end instead of the loop.
    setDisableGameOver(true);
    const engine::Size size = getContentSize();
    const float w = size.width, h = size.height;
    auto parser = PathParser::getInstance();

    // The mask stands at depth 5, between the logo (4) and the mountain's dots (6), so it covers
    // the logo until that climbs above the outline.
    auto mask = engine::Sprite::create("mountains_mask.png");
    mask->setColor(VellLayer::kColor);
    mask->setAnchorPoint(Vec2(0.5f, 0));
    mask->setPosition(Vec2(0.5f * w, kGround * h));
    addChild(mask, 5);
    mask_ = mask;

    auto logo = engine::Sprite::create("MainMenu/logo.png");
    logo->setColor(kLogoColor);
    // A picture without a width keeps its scale, which avoids a division by 0; the checks below do
    // the same.
    if (logo->getContentSize().width > 0) logo->setScale(kLogoWidth * w / logo->getContentSize().width);
    logo->setOpacity(0);
    addChild(logo, 4);
    logo_ = logo;

    auto title = Path::createPathNoAspect(parser->pathData("vellora_text"), 1.1f);
    const engine::Size logoSize = logo->getContentSize();
    title->setPosition(Vec2(logoSize.width * 0.5f, logoSize.height * 0.5f));
    // The title is a child of the logo and is fitted to the logo's unscaled width, so it stays
    // aligned with the picture while the logo moves and grows.
    if (title->getContentSize().width > 0) title->setScale(logoSize.width / title->getContentSize().width);
    logo->addChild(title);
    addPath(title);
    // The title's dots stay invisible until raiseLogo() swaps them in for the picture.
    for (const auto& dot : title->dots()) dot->setOpacity(0);
    titleText_ = title;

    auto mountain = Path::createPathNoAspect(parser->pathData("mountain_all"), 1.0f);
    mountain->setAnchorPoint(Vec2(0.5f, 0));
    mountain->setPosition(Vec2(0.5f * w, kGround * h));
    addChild(mountain, 6);
    addPath(mountain);
    mountain_ = mountain;
    const float mountainWidth = mountain->getContentSize().width;
    if (mask->getContentSize().width > 0) mask->setScale(mountainWidth / mask->getContentSize().width);
    // Needs the mask's final scale, since the bounding box gives its scaled height: the logo waits
    // level with the mask's top edge.
    logo->setPosition(Vec2(0.5f * w, mountain->getPositionY() + mask->getBoundingBox().size.height));

    auto climb = Path::createPathNoAspect(parser->pathData("mountain_movepath"), 1.0f);
    // The climbing path is a child of the mountain, centred in it, so its position is in the
    // mountain's own coordinates. Its points are hidden; the dots on show are the mountain's.
    climb->setPosition(Vec2(mountain->getContentSize().width * 0.5f, mountain->getContentSize().height * 0.5f));
    mountain->addChild(climb, 1);
    addPath(climb);
    climb->setPointsVisible(false);
    climbPath_ = climb;

    for (int k = 0; k < kClimbers; ++k) {
        auto climber = Player::createWithSize(getPlayerSize());
        mountain->addChild(climber, 1);
        // The last climber, the one at dot 50, is the one that starts active.
        climber->setActive(k == kClimbers - 1);
        // The path comes before setPositionAtPathPoint(), because a player finds its dot through
        // its own path.
        climber->setPath(climb);
        climber->setTailPath(mountain);
        climber->setPathCycleRound(true);
        climber->setPositionAtPathPoint(kClimberSpacing * k);
        climber->setPathStepUp(true);
        addPlayer(climber);
    }

    for (const AimSpot& spot : kAims) {
        auto aim = Aim::createWithRadius(kAimSize * spot.size * h);
        aim->setPosition(Vec2(0.5f * w + spot.dx * mountainWidth, spot.y * h));
        addChild(aim);
        addAim(aim);
    }
}

// Once no dot is left, the closing sequence plays on and taps do nothing.
bool LevelMountain::onTouchBegan(engine::Touch* touch) {
    if (getPlayers().empty()) return true;
    return Level::onTouchBegan(touch);
}

// A touch may begin while a dot is left and move or end after the last one has gone, so the check
// is repeated here and in onTouchEnded().
void LevelMountain::onTouchMoved(engine::Touch* touch) {
    if (!getPlayers().empty()) Level::onTouchMoved(touch);
}

void LevelMountain::onTouchEnded(engine::Touch* touch) {
    if (!getPlayers().empty()) Level::onTouchEnded(touch);
}

// Level handles the hit first, and the lists are read after that. If either a target or a player
// is left, the show does not start.
void LevelMountain::didHitTarget(Aim* aim, Player* player) {
    Level::didHitTarget(aim, player);
    if (!getAims().empty() || !getPlayers().empty()) return;
    startClosingSequence();
}

void LevelMountain::startClosingSequence() {
    const engine::Size size = getContentSize();
    const float w = size.width, h = size.height;
    auto director = GameDirector::getInstance();

    // The sky: every star pops in on its own, shines a while and fades.
    auto sky = Path::createPathNoAspect(PathParser::getInstance()->pathData("skyStarsBigger"), 0.7f);
    sky->setAnchorPoint(Vec2(0.5f, 0));
    sky->setPosition(Vec2(0.5f * w, 0.35f * h));
    // The sky is not registered with addPath(), so the loop over getPaths() below leaves the stars
    // to their own actions.
    addChild(sky, 0);
    sky_ = sky;
    for (const auto& star : sky->dots()) {
        // The star's own scale is read before it is set to 0, as the target to grow back to.
        const float own = star->getScale();
        star->setColor(engine::Color3B::WHITE);
        star->setScale(0);
        star->setOpacity(0);
        // The growth and the fade-in run together and the longer one counts: a star is gone after
        // 2.5 + 0.5 + 4 + 2 = 9 s at the earliest and 4 + 1.8 + 4 + 2 = 11.8 s at the latest.
        const float wait = tenths(25, 40);
        const float fade = tenths(5, 18);
        const float grow = tenths(5, 18);
        star->runAction(engine::Sequence::create(
            engine::DelayTime::create(wait),
            engine::Spawn::create(engine::FadeTo::create(fade, 255),
                                  engine::EaseBackOut::create(engine::ScaleTo::create(grow, own))),
            engine::DelayTime::create(4), engine::FadeTo::create(2, 0)));
    }

    if (director->getSoundState() == SOUND_AND_MUSIC_2) fadeOutMusic();
    runAction(after(3.2f, call([] { GameDirector::getInstance()->playSound("Lensflare_C_2.mp3"); })));
    if (LevelDelegate* d = getLevelDelegate()) d->didFinishedLastLevelStart(this);

    // Covers the mountain, the climbing path and the title. It ends after 0.3 + 6 + 2 = 8.3 s,
    // well before the title's dots are shown at 15.5 s; a longer fade would fight with that.
    for (const auto& path : getPaths()) {
        for (const auto& dot : path->dots()) {
            dot->runAction(engine::Sequence::create(engine::TintTo::create(0.3f, engine::Color3B::WHITE),
                                                    engine::DelayTime::create(6), engine::FadeTo::create(2, 0)));
        }
    }

    raiseLogo();

    // Mountain and mask share their foot, delay, duration, easing and factor 0.7, so the mask
    // keeps matching the outline as both shrink. Change the two together.
    const float mountainScale = mountain_->getScale();
    mountain_->runAction(after(3, engine::EaseIn::create(engine::ScaleTo::create(5.5f, 0.7f * mountainScale), 2)));
    const float maskScale = mask_->getScale();
    mask_->runAction(after(3, engine::EaseIn::create(engine::ScaleTo::create(5.5f, 0.7f * maskScale), 2)));
    const float skyScale = sky->getScale();
    sky->runAction(after(3, engine::EaseIn::create(engine::ScaleTo::create(8.5f, 0.75f * skyScale), 2)));
    sky->runAction(after(4.5f, engine::MoveBy::create(8.5f, Vec2(0, -0.05f * sky->getContentSize().height))));
}

// The volume is read once and each step is worked out from it in advance. From 0.5 the steps go
// 0.5, 0.465 and so on down to 0.22, then straight to 0, over nine pauses or 2.7 s.
void LevelMountain::fadeOutMusic() {
    const float v = engine::AudioEngine::getInstance()->getBackgroundMusicVolume();
    std::vector<Ref<engine::FiniteTimeAction>> steps;
    for (int i = 0; i < kMusicSteps; ++i) {
        if (i > 0) steps.emplace_back(engine::DelayTime::create(kMusicInterval));
        const float volume = i < kMusicSteps - 1 ? v - kMusicStep * static_cast<float>(i) : 0.0f;
        steps.emplace_back(call([volume] { engine::AudioEngine::getInstance()->setBackgroundMusicVolume(volume); }));
    }
    runAction(engine::Sequence::create(steps));
}

void LevelMountain::raiseLogo() {
    const engine::Size size = getContentSize();
    const float w = size.width, h = size.height;
    engine::Sprite* logo = logo_;
    if (logo->getContentSize().width > 0)
        logo->runAction(engine::ScaleTo::create(10, kLogoEndWidth * w / logo->getContentSize().width));

    engine::Sprite* mask = mask_;
    Path* title = titleText_;
    // The logo rises from behind the mountain, comes to the centre, turns white and becomes
    // its title in dots, which then blows away.
    logo->runAction(engine::Sequence::create(
        engine::DelayTime::create(2.5f),
        engine::Spawn::create(
            after(1.5f, engine::FadeTo::create(3, 255)),
            engine::Sequence::create(easeInOut(engine::MoveTo::create(7, Vec2(logo->getPositionX(), 0.75f * h)), 2),
                                     call([mask] {
                                         // With the logo up, the mask is moved far off the level;
                                         // left in place it would cover the logo on its way back
                                         // down to the centre. Its shrinking ended at 8.5 s.
                                         const engine::Size m = mask->getContentSize();
                                         mask->setPosition(Vec2(-2 * m.width, -2 * m.height));
                                     }))),
        easeInOut(engine::MoveTo::create(3, Vec2(0.5f * w, 0.5f * h)), 2), engine::DelayTime::create(2),
        engine::TintTo::create(1, engine::Color3B::WHITE), call([title] {
            // The dots appear before the logo's own fade to 0, so the title takes over from the
            // picture without a gap.
            for (const auto& dot : title->dots())
                dot->runAction(engine::Spawn::create(engine::TintTo::create(0.3f, engine::Color3B::WHITE),
                                                     engine::FadeTo::create(0.1f, 255)));
        }),
        engine::FadeTo::create(0.1f, 0), call([this] { blowTitleAway(); }), engine::DelayTime::create(7),
        call([this] { show_not_the_end(); }), engine::DelayTime::create(3), call([this] {
            if (LevelDelegate* d = getLevelDelegate()) d->didFinishedLastLevel(this);
        })));
}

// Must follow the swap from picture to dots. The drift lasts 7 s, like the pause after this call
// in raiseLogo(), while the last dot is gone by 1.2 + 3.5 = 4.7 s. The drift is measured in the
// logo's coordinates, as the title is its child.
void LevelMountain::blowTitleAway() {
    Path* title = titleText_;
    title->setTransformToPath(PathParser::getInstance()->pathData("vell_text_blow"));
    GameDirector::getInstance()->playSound("mountai_dust_0.mp3");
    const engine::Size t = title->getContentSize();
    title->runAction(engine::MoveBy::create(7, Vec2(-0.6f * t.width, -0.75f * t.height)));
    for (const auto& dot : title->dots())
        dot->runAction(engine::Sequence::create(engine::DelayTime::create(tenths(1, 12)), engine::FadeTo::create(3.5f, 0)));
}

// Without a stage frame or a label nothing is shown, but the logo's chain goes on and still hands
// over 3 s later.
void LevelMountain::show_not_the_end() {
    engine::Sprite* frame = getStageFrame();
    if (!frame) return;
    auto label = engine::Label::createWithTTF(kNotTheEndText, QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(22));
    if (!label) return;
    label->setColor(kNotTheEndColor);
    // The middle of the screen, whatever its shape: where the logo stood.
    const engine::Size f = frame->getContentSize();
    // Position comes from the frame, the label's parent, while the text's scale comes from the
    // level's size.
    label->setPosition(Vec2(0.5f * f.width, 0.5f * f.height));
    label->setScale(textScaleFor(*label, 0.065f, getContentSize()));
    label->setOpacity(0);
    frame->addChild(label);
    label->runAction(engine::Sequence::create(engine::FadeTo::create(1, 255), engine::DelayTime::create(1)));
}

// Passes on the null Ref from create() instead of configuring it.
Ref<LevelMountain> LevelMountain::createConfigured() {
    auto level = create();
    if (level) level->configure();
    return level;
}

engine::Ref<Level> createMountainLevel() { return LevelMountain::createConfigured(); }

} // namespace game
