/*
 * Builds the last level and drives it frame by frame until the second target hit, which starts a
 * long ending that finally loads the menu. configure lays out stars, sky, targets and ship; update
 * then scrolls, launches comets, flies the ship and moves the camera, while the hit count decides
 * whether touches still reach the base level. The ending is a chain of delayed actions,
 * startFinale to arrive to closeGame, each step relying on nodes and flags the one before it set
 * up. Its methods mostly set goals such as speed and camera offset, and update closes in on them
 * frame by frame.
 */
#include "game/levels/space/SpaceLevel.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Random.h"
#include "engine/core/AudioEngine.h"
#include "game/access/AccessSettings.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SoundState.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/SpecialLevels.h"
#include "game/levels/space/Twinkle.h"
#include "game/play/GameScene.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace game {

using engine::Ref;
using engine::Vec2;
using Actions = std::vector<Ref<engine::FiniteTimeAction>>;

namespace {
// The star field: two layers, each two copies side by side that scroll left for ever.
struct StarLayer {
    float scale;
    bool mirrored;
    // Range of the random factor put on each dot's own scale.
    float dotScaleLo, dotScaleHi;
    float scroll; // points per 0.2 s
};
constexpr StarLayer kStarLayers[] = {{0.8f, false, 0.5f, 1.0f, 10}, {0.68f, true, 0.2f, 0.6f, 8}};
// Ten points per 0.2 s is 50 points a second and eight is 40, so the layer with the smaller stars
// drifts more slowly and seems further off.
constexpr float kScrollSeconds = 0.2f;
// A copy this far past the left edge (in its widths, from its centre) leaps ahead.
constexpr float kStarWrap = 0.6f;

constexpr float kPlanetSize = 0.4f; // of the frame's height
constexpr Vec2 kPlanetAt{0.75f, 0.5f};
// The steps of target A's fade and hit loops in addTargets add up to this same 7 s. Change one and
// the others must follow, or the hidden stretch will wander round the orbit.
constexpr float kOrbitSeconds = 7.0f;
constexpr float kTargetSize = 0.05f; // of the frame's width
constexpr float kOrbitRadius = 0.7f; // of the planet's width

constexpr engine::Color3B kShipColor{50, 93, 121};
// The arrival's glow and wave with reduced motion.
constexpr engine::Color3B kSoftGlow{150, 178, 196};
constexpr int kSoftWave = 70;
constexpr engine::Color3B kEngineColor{169, 57, 41};
// Indices into the ship's dots. addShip seats the drops on them and paints them, and arrive leaves
// them out of the glow.
constexpr int kEngineDots[] = {0, 22};
constexpr float kShipScale = 0.25f;
constexpr Vec2 kShipAt{0.15f, 0.5f};
constexpr float kShipSpinSeconds = 5.0f;
constexpr Vec2 kFireDropAt{0.5f, 0.43f}; // of the ship's size

// At 60 frames a second this averages about one comet every four seconds.
constexpr int kCometChance = 250; // one frame in this many
constexpr engine::Color3B kCometTrail{226, 215, 255};
// Shorter than a 60 Hz frame of 0.0167 s, so there a pair of puffs leaves every frame. At 120 Hz
// the timer reaches only 0.0083 after one frame, so a pair leaves every second frame.
constexpr float kExhaustInterval = 0.01f;
// In points per second: once a frame's change of speed would be smaller than this, the speed jumps
// to its goal. Without it the easing would creep towards the goal with ever smaller steps.
constexpr float kSpeedSnap = 0.1f;

constexpr engine::Color3B kLogoColor{211, 191, 160};
constexpr engine::Color3B kCoverColor{30, 35, 45};
constexpr int kMusicSteps = 10;
constexpr float kMusicStepSeconds = 0.3f;
constexpr float kMusicStep = 0.035f;

bool musicPlaying() {
    const int state = GameDirector::getInstance()->getSoundState();
    return state == SOUND_AND_MUSIC || state == SOUND_AND_MUSIC_2;
}

// Builds the delayed call but does not start it; the caller must run it on a node. Stopping that
// node's actions also cancels the call.
Ref<engine::FiniteTimeAction> later(float seconds, std::function<void()> fn) {
    return engine::Sequence::create(engine::DelayTime::create(seconds), engine::CallFunc::create(std::move(fn)));
}

// Several of these loops can run side by side on one node. They share no clock, so they stay in
// step only if their steps add up to the same time.
void forever(engine::Node* node, const Actions& steps) {
    node->runAction(engine::RepeatForever::create(engine::Sequence::create(steps)));
}

// A node without a parent has no space to convert from, so its own position is taken as the world
// position.
Vec2 worldOf(const engine::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
}
} // namespace

// configure runs only after init has succeeded; a failed init gives null and nothing is laid out.
Ref<SpaceLevel> SpaceLevel::create() {
    Ref<SpaceLevel> level(new SpaceLevel());
    if (!level->init()) return nullptr;
    level->configure();
    return level;
}

bool SpaceLevel::init() { return Level::init(); }

void SpaceLevel::configure() {
    Level::configure();
    getStageFrame()->setOpacity(0);
    layStars();

    const engine::Size size = getContentSize();
    // An unseen sheet the size of the level that serves as parent for the comets and their
    // streaks. maybeLaunchComet measures its flight paths by this size, so the rect must be set
    // even though the opacity is zero.
    auto sky = engine::Sprite::create();
    sky->setTextureRect(engine::Rect(0, 0, size.width, size.height));
    sky->setOpacity(0);
    sky->setPosition(Vec2(0.5f * size.width, 0.5f * size.height));
    addChild(sky, 5);
    sky_ = sky;

    addTargets();
    addShip();
}

void SpaceLevel::layStars() {
    engine::Sprite* frame = getStageFrame();
    const engine::Size size = getContentSize();
    const Vec2 centre = frame->convertToNodeSpace(convertToWorldSpace(Vec2(0.5f * size.width, 0.5f * size.height)));
    auto stars = PathParser::getInstance()->pathData("skyStarsBigger");
    for (const StarLayer& layer : kStarLayers) {
        for (int i = 0; i < 2; ++i) {
            auto strip = Path::createPathNoAspect(stars, layer.scale);
            // Both layers are cut from the same path data. Flipping one keeps its pattern from
            // repeating the other's, and the width below is measured after the flip and the
            // scaling.
            if (layer.mirrored) strip->setScaleX(-strip->getScaleX());
            strip->setAnchorPoint(Vec2(0.5f, 0.5f));
            const float width = strip->getBoundingBox().size.width;
            // Laid from the screen's centre: on a screen wider than the frame, the frame's own
            // middle, or the copies would leave a strip at the left edge without stars.
            strip->setPosition(centre + Vec2(static_cast<float>(i) * width, 0));
            auto twinkle = Twinkle::create();
            for (const auto& dot : strip->dots()) {
                dot->setOpacity(100);
                dot->setColor(engine::Color3B::WHITE);
                // Each star draws its own period, opacities and sizes, so neighbours do not pulse
                // together. With s at 0.8, small falls between 0.32 and 0.52 and large between
                // 0.56 and 0.8, so the two sizes never meet.
                const float s = dot->getScale() * engine::Random::floatInRange(layer.dotScaleLo, layer.dotScaleHi);
                dot->setScale(s);
                const float t = engine::Random::floatInRange(0.2f, 0.28f);
                const auto dim = static_cast<uint8_t>(engine::Random::intInRange(60, 110));
                const float small = s * engine::Random::floatInRange(0.4f, 0.65f);
                const auto bright = static_cast<uint8_t>(engine::Random::intInRange(70, 180));
                const float large = s * engine::Random::floatInRange(0.7f, 1.0f);
                twinkle->addStar(dot.get(), t, dim, small, bright, large);
            }
            strip->runAction(twinkle);
            // The scroll has to be a relative move, because update shifts a strip ahead while it
            // runs; a move to a fixed spot would drag the strip back.
            strip->runAction(
                engine::RepeatForever::create(engine::MoveBy::create(kScrollSeconds, Vec2(-layer.scroll, 0))));
            frame->addChild(strip, 0);
            starStrips_.push_back(strip);
        }
    }
}

void SpaceLevel::addTargets() {
    engine::Sprite* frame = getStageFrame();
    const engine::Size f = frame->getContentSize();

    auto planet = engine::Sprite::create("circle_gradiented.png");
    // Scaled to 0.4 of the frame's height, whatever the picture's size; the check avoids dividing
    // by zero when the picture has no height.
    if (planet->getContentSize().height > 0) planet->setScale(kPlanetSize * f.height / planet->getContentSize().height);
    const Vec2 p(kPlanetAt.x * f.width, kPlanetAt.y * f.height);
    planet->setPosition(p);
    frame->addChild(planet, 5);
    planet_ = planet;
    // Taken after scaling, since both targets' paths are measured in the planet's size as shown.
    const engine::Size box = planet->getBoundingBox().size;

    // Target A circles the planet; it fades out and cannot be hit on the same stretch of
    // every turn, since all three cycles last one orbit.
    auto orbit = engine::Sprite::create();
    // An empty node at the planet's centre. The target sits to one side of it as a child, so
    // turning the node swings the target round. At 0.7 of the planet's width from the centre it
    // passes 0.2 of a width outside the edge.
    orbit->setPosition(p);
    frame->addChild(orbit);
    orbit->runAction(engine::RepeatForever::create(engine::RotateBy::create(kOrbitSeconds, -360)));
    auto a = Aim::createWithRadius(kTargetSize * f.width);
    a->setPosition(Vec2(kOrbitRadius * box.width, 0));
    orbit->addChild(a, 4);
    addAim(a);
    // Fading runs from 3.7 to 4.9 s, the target is gone until 6.4 s and is solid again at 7.0 s.
    // The loop below switches it off at 4.7 s, when opacity is down to about 43, and on again at
    // 7.0 s, so it can be hit again only once fully visible.
    forever(a->getBody(), {engine::DelayTime::create(3.7f), engine::FadeTo::create(1.2f, 0), engine::DelayTime::create(1.5f),
                           engine::FadeTo::create(0.6f, 255)});
    Aim* aimA = a.get();
    forever(a, {engine::DelayTime::create(4.7f), engine::CallFunc::create([aimA] { aimA->setActive(false); }),
                engine::DelayTime::create(2.3f), engine::CallFunc::create([aimA] { aimA->setActive(true); })});

    // Target B swings on an ellipse that takes it behind the planet, where it cannot be hit.
    auto b = Aim::createWithRadius(kTargetSize * f.width);
    // The two ends of the swing mirror each other through the planet's centre. They lie 0.75 of
    // its width to the side, so the target's centre is clear of the picture when its depth
    // changes.
    const Vec2 front = p + Vec2(0.75f * box.width, 0.3f * box.height);
    const Vec2 back = p + Vec2(-0.75f * box.width, -0.3f * box.height);
    b->setPosition(front);
    frame->addChild(b, 4);
    addAim(b);
    Aim* aimB = b.get();
    // The way out takes 5 s, shrinking to 0.7 at depth 4, under the planet's 5; the way back takes
    // 3 s, swelling to 1.4 at depth 6, above it. The jump heights have opposite signs, so the two
    // arcs bow to opposite sides and close into a loop. Each scale sequence lasts as long as its
    // jump: 1.5 + 2 + 1.5 = 5 and 1.5 + 1.5 = 3.
    forever(b, {engine::Spawn::create(
                    engine::EaseInOut::create(engine::JumpTo::create(5.0f, back, 0.1f * box.height, 1), 2.0f),
                    engine::Sequence::create(engine::ScaleTo::create(1.5f, 0.7f), engine::DelayTime::create(2.0f),
                                             engine::ScaleTo::create(1.5f, 1.0f))),
                engine::CallFunc::create([aimB] { aimB->setLocalZOrder(6); }),
                engine::Spawn::create(
                    engine::EaseInOut::create(engine::JumpTo::create(3.0f, front, -0.1f * box.height, 1), 2.3f),
                    engine::Sequence::create(engine::ScaleTo::create(1.5f, 1.4f), engine::ScaleTo::create(1.5f, 1.0f))),
                engine::CallFunc::create([aimB] { aimB->setLocalZOrder(4); })});
    // Also 8 s, to match the swing: faded out at 2.5 s, back at 5 s, then solid for the whole
    // return.
    forever(b->getBody(), {engine::FadeTo::create(2.5f, 0), engine::FadeTo::create(2.5f, 255), engine::DelayTime::create(3.0f)});
    // Off from 1.2 to 4.2 s of the same 8 s loop, around the moment when the target is invisible.
    forever(b, {engine::DelayTime::create(1.2f), engine::CallFunc::create([aimB] { aimB->setActive(false); }),
                engine::DelayTime::create(3.0f), engine::CallFunc::create([aimB] { aimB->setActive(true); }),
                    engine::DelayTime::create(3.8f)});
}

void SpaceLevel::addShip() {
    engine::Sprite* frame = getStageFrame();
    const engine::Size f = frame->getContentSize();
    auto ship = Path::createPath(PathParser::getInstance()->pathData("mini_space_ship"), kShipScale, false);
    ship->setPosition(Vec2(kShipAt.x * f.width, kShipAt.y * f.height));
    frame->addChild(ship, 10);
    addPath(ship);
    ship->setPointsColor(kShipColor);
    // Done after the whole ship is coloured, or that would paint over the engines. An index beyond
    // the path's last dot is skipped.
    for (int engineDot : kEngineDots)
        if (static_cast<size_t>(engineDot) < ship->dots().size()) ship->dots()[static_cast<size_t>(engineDot)]->setColor(kEngineColor);
    ship->runAction(engine::RepeatForever::create(engine::RotateBy::create(kShipSpinSeconds, 360)));
    ship_ = ship;

    // Common setup for all three drops. Each becomes a child of the ship, so it turns and travels
    // with it, and gets the ship as its path before the callers place it by point index.
    auto board = [&](int type) {
        auto drop = Player::createWithSize(getPlayerSize(), type);
        ship->addChild(drop, 1);
        drop->setPath(ship);
        drop->setAutoRotate(false);
        drop->setPathStepUp(false);
        drop->setSpeedScale(0.5f);
        drop->setStopMove(true);
        drop->setDisableTail(true);
        return drop;
    };
    // The drops ride the engines, so each tap is timed to the ship's turn.
    auto first = board(Player::kDrop);
    // Only this drop starts active; the second waits on the other engine.
    first->setPositionAtPathPoint(kEngineDots[1]);
    first->setActive(true);
    addPlayer(first);
    auto second = board(Player::kDrop);
    second->setPositionAtPathPoint(kEngineDots[0]);
    second->setActive(false);
    addPlayer(second);
    // Placed but never launched by this level.
    auto fire = board(Player::kFireDrop);
    fire->setActive(false);
    fire->setSwing(false);
    const engine::Size s = ship->getContentSize();
    // The drop is the ship's child, so its place is given in the ship's own unscaled size and not
    // in its bounding box.
    fire->setPosition(Vec2(kFireDropAt.x * s.width, kFireDropAt.y * s.height));
    fire->setMustShootIfActive(false);
    addPlayer(fire);
    fireDrop_ = fire;
}

// ---- touches -----------------------------------------------------------------------------

bool SpaceLevel::onTouchBegan(engine::Touch* touch) { return hits_ == 2 ? true : Level::onTouchBegan(touch); }

void SpaceLevel::onTouchMoved(engine::Touch* touch) {
    // The count is checked at every event, so a finger already down when the second target is
    // struck has no further effect either.
    if (hits_ != 2) Level::onTouchMoved(touch);
}

void SpaceLevel::onTouchEnded(engine::Touch* touch) {
    if (hits_ != 2) Level::onTouchEnded(touch);
}

// ---- the frame ---------------------------------------------------------------------------

void SpaceLevel::change_world_speed_to(float target, float ease) {
    // Only stores the goal. update moves the speed by this share of the remaining gap each frame,
    // not each second, and only while flightOn_ is set.
    targetSpeed_ = target;
    speedEase_ = ease;
}

void SpaceLevel::removeComet(Comet* comet) {
    // The list and the sky both give up the comet below, and it is still used after that, so a
    // reference is held to the end. The streak is a sibling and would stay in the sky if not
    // removed separately. Don't call this from inside a loop over comets_, since it erases from
    // that list.
    Ref<Comet> keep(comet);
    comets_.erase(std::remove_if(comets_.begin(), comets_.end(), [comet](const Ref<Comet>& c) { return c.get() == comet; }),
                  comets_.end());
    if (engine::MotionStreak* streak = comet->getStreak()) streak->removeFromParent(true);
    comet->setStreak(nullptr);
    comet->removeFromParent(true);
}

void SpaceLevel::maybeLaunchComet() {
    if (engine::Random::intInRange(1, kCometChance) != 1) return;
    const engine::Size f = getStageFrame()->getContentSize();
    const engine::Size sky = sky_->getContentSize();
    auto comet = Comet::create();
    if (!comet) return;
    if (comet->getContentSize().height > 0) comet->setScale(0.001f * f.height / comet->getContentSize().height);
    // From above the screen to far below it, leaning right or leaning left.
    Vec2 from, to;
    // Positions are in the sky's space. In a sky 1000 points wide, a comet leaning right may start
    // at x = -200 and aim for 1900, one leaning left may start at 900 and aim for -900. Both fall
    // 3.4 sky heights, so the flight starts and ends off the screen.
    if (engine::Random::intInRange(0, 1) == 0) {
        from = Vec2(sky.width * engine::Random::floatInRange(-0.4f, 0), 1.4f * sky.height);
        to = Vec2(sky.width * engine::Random::floatInRange(1.4f, 2.4f), -2 * sky.height);
    } else {
        from = Vec2(sky.width * engine::Random::floatInRange(0.6f, 1.2f), 1.4f * sky.height);
        to = Vec2(sky.width * engine::Random::floatInRange(-1.4f, -0.4f), -2 * sky.height);
    }
    comet->setPosition(from);
    const int z = 1;
    sky_->addChild(comet, z);
    auto streak = engine::MotionStreak::create(0.2f, 1.0f, comet->getBoundingBox().size.height, kCometTrail,
                                               "path_dot_0_tail.png");
    // Placed at the start before its first frame, so the trail begins at the comet and not at the
    // sky's corner.
    streak->setPosition(from);
    sky_->addChild(streak, z - 1);
    comet->setStreak(streak);
    comets_.push_back(comet);
    // The action belongs to the comet, so the plain pointer is good whenever the call fires. A
    // counted reference here would make the comet hold itself for as long as the action lives.
    Comet* c = comet.get();
    comet->runAction(engine::Sequence::create(engine::MoveTo::create(engine::Random::floatInRange(1.7f, 2.2f), to),
                                              engine::CallFunc::create([this, c] { removeComet(c); })));
}

void SpaceLevel::emitExhaust() {
    const engine::Size s = ship_->getContentSize();
    // The two bottom corners in the ship's own space, so they follow its turning. Puffs go to the
    // level and not to the ship, so they stay behind as it flies on.
    for (const Vec2& corner : {Vec2(0, 0), Vec2(s.width, 0)}) {
        auto puff = engine::Sprite::create("drop_dust_0.png");
        puff->setColor(kEngineColor);
        if (puff->getContentSize().width > 0) puff->setScale(0.03f * s.width / puff->getContentSize().width);
        puff->setPosition(convertToNodeSpace(ship_->convertToWorldSpace(corner)));
        addChild(puff, 10);
        // Each puff removes itself once faded; otherwise two more nodes would pile up with every
        // burst.
        puff->runAction(engine::Sequence::create(engine::FadeTo::create(engine::Random::floatInRange(0.35f, 0.5f), 0),
                                                 engine::RemoveSelf::create()));
    }
}

void SpaceLevel::update(float dt) {
    // Keeps the level alive to the end of the frame, even if something called below lets go of the
    // last other reference.
    Ref<SpaceLevel> keep(this);
    Level::update(dt);

    // A copy that has left the screen on the left leaps ahead of its twin.
    for (const auto& strip : starStrips_) {
        // Say strips are 1000 wide, with centres at -601 and 399 on the screen. The first has its
        // right edge at -101, out of sight, and moves by 2000 to 1399, exactly one width beyond
        // its twin, so no seam shows. Using world positions makes this hold also when the camera
        // slides the level.
        const float width = strip->getBoundingBox().size.width;
        if (worldOf(strip).x + kStarWrap * width < 0) strip->setPositionX(strip->getPositionX() + 2 * width);
    }

    maybeLaunchComet();
    for (const auto& comet : comets_) {
        if (engine::MotionStreak* streak = comet->getStreak()) {
            streak->setPosition(comet->getPosition());
            streak->setStrokeWidth(comet->getBoundingBox().size.height);
        }
    }

    // The timer also runs while the engines are off, so the first puffs come in the very frame
    // that finds them on.
    if (enginesOn_ && exhaustTimer_ >= kExhaustInterval) {
        emitExhaust();
        exhaustTimer_ = 0;
    }
    exhaustTimer_ += dt;

    if (flightOn_) {
        // With a frame 1000 wide the take-off goal is 800 at ease 0.002: the first step is 1.6,
        // and the speed would snap once within 50 of the goal. Slowing to 20 at ease 0.003 snaps
        // within about 33. The snap assigns the goal itself, so the exact comparison does become
        // equal.
        if (worldSpeed_ != targetSpeed_) {
            const float step = (targetSpeed_ - worldSpeed_) * speedEase_;
            worldSpeed_ = std::abs(step) < kSpeedSnap ? targetSpeed_ : worldSpeed_ + step;
        }
        ship_->setPositionX(ship_->getPositionX() + dt * worldSpeed_);
    }

    // After the ship has moved, so that the camera sees this frame's position, and before the
    // pinning below, which needs the level's new place.
    if (camera_) camera_->update(dt);

    // What the finale shows over the whole screen stays on it while the level slides.
    const float centre = 0.5f * getContentSize().width - getPositionX();
    // A level 1000 wide that has slid to x = -300 puts these at 500 + 300 = 800, which is again
    // the middle of the screen. The finale's sprites are null until created and are skipped.
    for (engine::Sprite* pinned : {logo_, lastPlanet_, cover_, sky_})
        if (pinned) pinned->setPositionX(centre);
    if (logo_) logo_->setPositionY(0.5f * getContentSize().height);
}

// ---- the finale --------------------------------------------------------------------------

void SpaceLevel::didHitTarget(Aim* aim, Player* player) {
    // The base level deals with the hit first. Comparing the raised count with exactly 2 starts
    // the finale just once.
    Level::didHitTarget(aim, player);
    if (++hits_ == 2) startFinale();
}

void SpaceLevel::rampMusic(float perStep, float last) {
    // The first step acts at once and nine waits follow, so the ramp lasts 2.7 s. From 0.35 with
    // -0.035 a step it passes 0.315 and so on to 0.07 at the ninth, then goes to last. From a
    // louder start the final step is a bigger drop.
    const float v = engine::AudioEngine::getInstance()->getBackgroundMusicVolume();
    Actions steps;
    for (int k = 0; k < kMusicSteps; ++k) {
        const float volume = k < kMusicSteps - 1 ? std::clamp(v + perStep * static_cast<float>(k), 0.0f, 1.0f) : last;
        if (k > 0) steps.push_back(engine::DelayTime::create(kMusicStepSeconds));
        steps.push_back(engine::CallFunc::create(
            [volume] { engine::AudioEngine::getInstance()->setBackgroundMusicVolume(volume); }));
    }
    runAction(engine::Sequence::create(steps));
}

void SpaceLevel::startFinale() {
    auto* director = GameDirector::getInstance().get();
    const int n = director->getLevelIndex() + 1;
    if (auto* games = services::GamesService::get()) games->submitScore("Levels completed", n);
    if (auto* analytics = services::Analytics::get()) analytics->logEvent("LEVEL", "LEVEL_COMPLETED", std::to_string(n), 0);
    // The game is finished: stored like any completed level, so the menu shows it done, and
    // the last chapter's achievement reaches its last step.
    director->unlockNextLevel();
    if (GameScene* scene = GameScene::getRunning()) scene->setAchievementByLevel();

    // The same 1.5 s as the ship's turn below, so the exhaust starts when the ship is lined up.
    runAction(later(1.5f, [this] { enginesOn_ = true; }));
    director->playSound("complete_space_last_drop.mp3");
    runAction(engine::EaseInOut::create(engine::ScaleTo::create(1.65f, 1.0f), 2.4f));
    if (musicPlaying()) rampMusic(-kMusicStep, 0);

    setHitAllTargets(true);
    if (LevelDelegate* delegate = getLevelDelegate()) delegate->didFinishedLastLevelStart(this);

    engine::Sprite* frame = getStageFrame();
    const float fw = frame->getContentSize().width;
    camera_ = Ref<CustomFollow>(new CustomFollow(frame));
    // 0.15 is also kShipAt.x, where the ship has stood so far, so the camera has no jump to make.
    // The goal then becomes 0.2, approached by a hundredth of the gap per frame.
    camera_->set_offset(0.15f * fw, 1.0f);
    camera_->set_following_node(ship_, 1.0f);
    camera_->set_offset(0.2f * fw, 0.01f);

    flightOn_ = true;
    change_world_speed_to(0.8f * fw, 0.002f);
    // Ends the endless spin, which would otherwise work against the turn to 90 degrees. It must
    // come before the new action, or it would stop that too.
    ship_->stopAllActions();
    ship_->runAction(engine::EaseOut::create(engine::RotateTo::create(1.5f, 90), 2.4f));
    // The ship speeds up for 6.5 s, then slows for 7 s, so arrive runs 13.5 s after the second
    // hit. The frame's width is captured by value because this method has long returned by then.
    runAction(later(6.5f, [this, fw] {
        change_world_speed_to(0.02f * fw, 0.003f);
        runAction(later(7.0f, [this] { arrive(); }));
    }));
}

void SpaceLevel::arrive() {
    auto* director = GameDirector::getInstance().get();
    engine::Sprite* frame = getStageFrame();
    const engine::Size f = frame->getContentSize();
    const engine::Size size = getContentSize();

    director->playSound("complete_space_planet_appear.mp3");
    // With reduced motion the ship glows softly and slowly instead of lighting up white.
    const bool soft = Access::reducedMotion();
    const engine::Color3B glow = soft ? kSoftGlow : engine::Color3B::WHITE;
    const float rise = soft ? 1.8f : 0.6f, fall = soft ? 2.0f : 1.0f;
    for (size_t i = 0; i < ship_->dots().size(); ++i) {
        // The glow ends on the ship's colour, so tinting the engine dots would lose their own.
        if (std::find(std::begin(kEngineDots), std::end(kEngineDots), static_cast<int>(i)) != std::end(kEngineDots)) continue;
        ship_->dots()[i]->runAction(
            engine::Sequence::create(engine::TintTo::create(rise, glow), engine::TintTo::create(fall, kShipColor)));
    }

    auto planet = engine::Sprite::create("last_planet.png");
    planet->setAnchorPoint(Vec2(0.5f, 0));
    const engine::Size picture = planet->getContentSize();
    if (picture.height > 0 && picture.width > 0) {
        // For a 1000 by 500 picture, a frame 600 high and a level 1200 wide, the height rule gives
        // 0.936 and only 936 points of width, so the scale becomes 1.2 and the planet spans the
        // level.
        float scale = 0.78f * f.height / picture.height;
        if (picture.width * scale < size.width) scale = size.width / picture.width;
        planet->setScale(scale);
    }
    const float climb = planet->getBoundingBox().size.height;
    // The anchor is the bottom middle, so the planet starts wholly below the level's edge and
    // rises by its own height until its bottom rests at zero.
    planet->setPosition(Vec2(0.5f * size.width - getPositionX(), -climb));
    addChild(planet, 99);
    planet->runAction(engine::EaseOut::create(engine::MoveBy::create(15.0f, Vec2(0, climb)), 2.4f));
    lastPlanet_ = planet;

    ship_->runAction(engine::RotateTo::create(15.0f, 175));
    if (camera_) camera_->set_offset(0.5f * f.width, 0.001f);
    // Measured before the shrinking starts, so the end point is 1.5 full ship heights below the
    // frame.
    const float shipHeight = ship_->getBoundingBox().size.height;
    ship_->runAction(engine::EaseInOut::create(
        engine::Spawn::create(engine::MoveTo::create(15.0f, Vec2(ship_->getPositionX(), -1.5f * shipHeight)),
                              engine::ScaleTo::create(20.0f, 0)),
        2.4f));

    runAction(later(6.6f, [director] { director->playSound("complete_space_see_planet.mp3"); }));
    runAction(later(11.0f, [this, f] {
        auto wave = engine::Sprite::create("last_wave.png");
        // The wave and the ship are both children of the frame, so the position carries over
        // unchanged. Its two fades take 0.6 + 1.2 = 1.8 s, the same as its growth.
        wave->setPosition(ship_->getPosition());
        wave->setOpacity(0);
        wave->setScale(0);
        getStageFrame()->addChild(wave, 90);
        const float full = wave->getContentSize().height > 0 ? f.height / wave->getContentSize().height : 1.0f;
        wave->runAction(engine::Sequence::create(
            engine::EaseOut::create(
                engine::Spawn::create(engine::Sequence::create(engine::FadeTo::create(0.6f, Access::reducedMotion() ? kSoftWave : 160),
                                                                            engine::FadeTo::create(1.2f, 0)),
                                      engine::ScaleTo::create(1.8f, full)),
                3.0f),
            engine::RemoveSelf::create()));
    }));

    auto logo = engine::Sprite::create("MainMenu/logo.png");
    logo->setColor(kLogoColor);
    logo->setScale(0.675f);
    logo->setOpacity(0);
    logo->setPosition(Vec2(0.5f * size.width - getPositionX(), 0.5f * size.height));
    addChild(logo, 9999);
    logo_ = logo;
    // 7 + 4 + 8 = 19 s until the closing, so the planet's 15 s rise is over by then.
    logo->runAction(engine::Sequence::create(engine::DelayTime::create(7.0f), engine::FadeTo::create(4.0f, 255),
                                             engine::DelayTime::create(8.0f),
                                             engine::CallFunc::create([this] { closeGame(); })));
}

void SpaceLevel::closeGame() {
    const engine::Size size = getContentSize();
    auto cover = engine::Sprite::create();
    cover->setTextureRect(engine::Rect(0, 0, size.width, size.height));
    cover->setColor(kCoverColor);
    cover->setOpacity(0);
    cover->setPosition(Vec2(0.5f * size.width - getPositionX(), 0.5f * size.height));
    // Just below the logo's 9999 and above the planet's 99, so the logo stays bright on the
    // darkened screen until it fades on its own.
    addChild(cover, 9995);
    cover_ = cover;
    if (musicPlaying()) rampMusic(kMusicStep, 0.35f);
    // Set by arrive, whose logo action is what leads here, so it is never null at this point. The
    // menu loads after 2 + 0.5 + 2 = 4.5 s, later than the end of the 2.7 s music ramp.
    engine::Sprite* logo = logo_;
    cover->runAction(engine::Sequence::create(
        engine::FadeTo::create(2.0f, 255), engine::DelayTime::create(0.5f), engine::CallFunc::create([logo] {
            logo->runAction(engine::Sequence::create(engine::FadeTo::create(2.0f, 0), engine::CallFunc::create([] {
                                                         GameDirector::getInstance()->loadMenu();
                                                     })));
        })));
}

engine::Ref<Level> createSpaceLevel() { return SpaceLevel::create(); }

} // namespace game
