/*
 * Runs a level from touch to outcome. A press launches the players that can go and arms waiting
 * ones; each frame then applies slow motion, tests flying players against the aims, drops those
 * that leave the screen and lights track dots near the riders. players_ and aims_ hold what is
 * still in play, and the outcome depends on which list runs empty. Hooks and the delegate may
 * change those lists or let go of the level, so loops that call them walk copies and update holds
 * a reference. configure has to run first, since it schedules the update and connects the gesture.
 */
#include "game/gameplay/Level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Random.h"
#include "engine/core/Director.h"
#include "game/access/AccessSettings.h"
#include "game/access/Contrast.h"
#include "game/frame/GameDirector.h"
#include "game/gameplay/LevelDump.h"
#include "game/gameplay/QxTouch3D.h"
#include "game/gameplay/SlowMotionLayer.h"

namespace game {

using engine::Ref;
using engine::Sprite;
using engine::Vec2;

namespace {
// Not owned: the levels between their onEnter and onExit, in the order they entered. A
// game scene may run an overlay that plays like a level beside the level it hosts.
std::vector<Level*>& runningLevels() {
    static std::vector<Level*> levels;
    return levels;
}
// Does nothing for a level that is not listed, so entering, leaving and destruction can each call
// it without checking.
void forget(Level* level) {
    auto& all = runningLevels();
    all.erase(std::remove(all.begin(), all.end(), level), all.end());
}

constexpr engine::Color3B kDropLight{224, 209, 194};
constexpr engine::Color3B kFireLight{244, 74, 62};
constexpr engine::Color3B kFireGlow{255, 255, 65};
constexpr float kDustInterval = 0.01f;
const char* const kLostSound = "level_lost_0.mp3";

Vec2 worldPosition(const engine::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

template <class T>
void eraseFrom(std::vector<Ref<T>>& list, T* item) {
    auto it = std::find_if(list.begin(), list.end(), [item](const Ref<T>& r) { return r.get() == item; });
    if (it != list.end()) list.erase(it);
}

template <class T>
bool contains(const std::vector<Ref<T>>& list, const T* item) {
    return std::any_of(list.begin(), list.end(), [item](const Ref<T>& r) { return r.get() == item; });
}
} // namespace

Ref<Level> Level::create() {
    Ref<Level> level(new Level());
    return level->init() ? level : nullptr;
}

// The list holds plain pointers, so a level destroyed while still listed would leave getCurrent
// with a dangling one.
Level::~Level() { forget(this); }

bool Level::init() { return VellLayer::init(); }

void Level::configure() {
    VellLayer::getBackground()->setColor(VellLayer::kColor);

    const engine::Size size = getContentSize();
    engine::Size frame(size.width, size.width * 0.5625f);
    // The largest frame of about 16:9 that fits. A 1024x768 layer gets 1024x576; at 1024x500 the
    // height of 576 is too much, so the frame becomes 885x500.
    if (frame.height > size.height) frame = engine::Size(size.height * 1.77f, size.height);
    // A second configure keeps the existing frame instead of stacking another on top.
    if (!stageFrame_) {
        auto stage = Sprite::create();
        stage->setTextureRect(engine::Rect(0, 0, frame.width, frame.height));
        stage->setAnchorPoint(Vec2(0.5f, 0.5f));
        stage->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
        stage->setOpacity(0);
        stage->setColor(engine::Color3B::WHITE);
        addChild(stage, kStageFrameZOrder);
        stageFrame_ = stage;
    }

    QxGesture* gesture = getGesture();
    // The callbacks capture this without a reference, as the level owns the gesture and a counted
    // one would form a cycle.
    gesture->setBeginCallback([this](engine::Touch* t) { return onTouchBegan(t); });
    gesture->setMovedCallback([this](engine::Touch* t) { onTouchMoved(t); });
    gesture->setEndCallback([this](engine::Touch* t) { onTouchEnded(t); });

    scheduleUpdate();
}

QxGesture* Level::getGesture() {
    if (!gesture_) gesture_ = std::make_unique<QxGesture>(this);
    return gesture_.get();
}

float Level::getPlayerWidth() const {
    // Until configure has made the stage frame the layer's own width stands in. A frame 1024 wide
    // gives a player of 25.6.
    const float frameWidth = stageFrame_ ? stageFrame_->getContentSize().width : getContentSize().width;
    return frameWidth * 0.025f;
}

engine::Size Level::getPlayerSize() const { return engine::Size(getPlayerWidth(), getPlayerWidth()); }

bool Level::circlesIntersect(float x1, float y1, float r1, float x2, float y2, float r2) {
    const float dx = x2 - x1, dy = y2 - y1;
    // Strictly greater, so circles that just touch do not meet: radii 10 and 5 with centres 15
    // apart give false.
    return r1 + r2 > std::sqrt(dx * dx + dy * dy);
}

void Level::removePlayer(Player* p) { eraseFrom(players_, p); }
void Level::removeAim(Aim* a) { eraseFrom(aims_, a); }

// ---- outcomes ----------------------------------------------------------------------------

void Level::didHitTarget(Aim* aim, Player* player) {
    if (auto hook = hitTargetCallback) hook(aim, player); // copied: the hook may clear itself
    playHitSound();
}

void Level::playHitSound() {
    char name[32];
    std::snprintf(name, sizeof name, "hit_0_%i.mp3", hitSoundCounter_);
    GameDirector::getInstance()->playSound(name);
    // The index climbs by one with each hit and then stays at the last sound, so a long run of
    // hits cannot ask for a file past the end.
    hitSoundCounter_ = std::min(hitSoundCounter_ + 1, kHitSoundCount - 1);
}

void Level::playerSwingOutsideScene(Player* player) {
    // The delegate may take the level down during its report, and the lines after it still use
    // members.
    Ref<Level> keep(this);
    Ref<Player> keepPlayer(player);
    // Losing one fire drop is no miss while other players remain. The caller has usually taken it
    // off the list already, and removing it again does nothing. The last one falls through to the
    // report.
    if (player && player->getType() == Player::kFireDrop) {
        removePlayer(player);
        player->removeFromParent();
        if (!players_.empty()) return;
    }
    if (delegate_) delegate_->playerSwingOutsideScene(this, player);
    QxTouch3D::getInstance()->set_touchEnd();
    if (!lostSoundPlayed_) {
        GameDirector::getInstance()->playSound(kLostSound);
        // One turn off the screen can be reported more than once; the flag keeps the sound to a
        // single play.
        lostSoundPlayed_ = true;
    }
}

// ---- touches -----------------------------------------------------------------------------

void Level::launch(Player* player) {
    // A player riding inside another node is moved to the level itself, so that the track's
    // movement no longer carries it. Position and rotation are read before it is detached, while
    // the old ancestors still count.
    if (player->getParent() != this) {
        Ref<Player> keep(player);
        float turn = 0;
        // Adds up the rotation of the ancestors below the level, so the player keeps its heading.
        // At 10 degrees on a track turned by 30 inside a node turned by 15, it flies off at 55.
        for (engine::Node* n = player->getParent(); n && n != this; n = n->getParent()) turn += n->getRotation();
        const Vec2 world = worldPosition(player);
        player->removeFromParent();
        addChild(player, kLaunchedZOrder);
        player->scheduleUpdate();
        player->setRotation(player->getRotation() + turn);
        player->setPosition(convertToNodeSpace(world));
        // Runs for a player that changed parent; one already directly under the level just starts
        // to swing.
        if (auto hook = launchCallback) hook(player);
    }
    player->setSwing(true);
}

bool Level::onTouchBegan(engine::Touch* touch) {
    // Only the first finger plays; refusing the others keeps a second finger from launching or
    // ending slow motion.
    if (touch->getID() != 0) return false;
    Ref<Level> keep(this);
    // Slow motion as a toggle, for a player who cannot hold: the presses take turns at being
    // the finger going down (it launches and slows) and the finger lifting (it only lets go).
    if (Access::get().slowToggle && enableSlowmotion_ && QxTouch3D::getInstance()->isTouching()) {
        QxTouch3D::getInstance()->set_touchEnd();
        return true;
    }
    if (!hitAllTargets_ && enableSlowmotion_) {
        auto clock = QxTouch3D::getInstance();
        // No pressure on this screen: a held finger slows time instead.
        if (touch->getMaxForce() == 0) clock->setUseLongPress(true);
        clock->set_touchStart();
    }

    bool launched = false;
    // A launch hook may change players_, which would break a loop over the list itself. The copy
    // also keeps each player alive through its launch.
    const auto players = players_;
    for (const auto& p : players) {
        if (p->canLaunch()) {
            launch(p);
            launched = true;
        }
    }
    // Asked after the launches, so the press that sends off the last waiting player marks everyone
    // in flight, those launched earlier included.
    const bool allFlying =
        std::all_of(players_.begin(), players_.end(), [](const Ref<Player>& p) { return p->getSwing(); });
    if (allFlying) {
        for (const auto& p : players_) p->setIsLastFlying(true);
    }
    if (!launched) return true;

    int armed = 0;
    // How many waiting players one launch wakes, in list order: with 2 and three waiting, the
    // first two become active. Zero or less wakes all of them. This follows the launch loop, so
    // becoming active here cannot launch a player on the same press.
    const int toArm = getSwitchActivePlayers();
    for (const auto& p : players_) {
        if (p->getIsActive()) continue;
        p->setActive(true);
        if (toArm > 0 && ++armed >= toArm) break;
    }
    return true;
}

void Level::onTouchMoved(engine::Touch* touch) {
    if (touch->getMaxForce() > 0 && enableSlowmotion_)
        QxTouch3D::getInstance()->set_touch(touch->getCurrentForce(), touch->getMaxForce(), touch->getLocation());
}

void Level::onTouchEnded(engine::Touch* touch) {
    (void)touch;
    // With the toggle on, lifting the finger is ignored and the next press ends slow motion
    // instead.
    if (enableSlowmotion_ && !Access::get().slowToggle) QxTouch3D::getInstance()->set_touchEnd();
}

// ---- the frame ---------------------------------------------------------------------------

void Level::updateSlowMotion(float dt) {
    (void)dt;
    if (!enableSlowmotion_) return;
    auto clock = QxTouch3D::getInstance();
    const float t = clock->getTimeScale();
    const float u = clock->getUITimeScale();
    if (!hitAllTargets_) {
        // The picture shrinks by at most 5 % as the interface time scale u goes from 1 to 0: u =
        // 0.2 gives 0.96. The glow below moves the other way, to an alpha of 204 at the same u.
        // Once the level is won the zoom is left as it is, while glow and time scale still follow
        // the clock.
        const float zoom = 1.0f - (1.0f - u) * 0.05f;
        if (getScale() != zoom) setScale(zoom);
    }
    if (SlowMotionLayer* glow = SlowMotionLayer::getCurrent()) glow->setAlpha(255.0f - u * 255.0f);
    engine::Director::getInstance()->getScheduler()->setTimeScale(t);
}

bool Level::strike(Player* player) {
    const Vec2 at = worldPosition(player);
    const float radius = 0.5f * player->getBoundingBox().size.width;
    // The copy keeps the struck aim alive after removeAim, for the hooks and the animation that
    // follow.
    const auto aims = aims_;
    for (const auto& aim : aims) {
        if (!aim->getActive() || !contains(aims_, aim.get())) continue;
        if (player->getHitAim()) return false;
        const Vec2 aimAt = worldPosition(aim);
        // The aim's hit circle is a little smaller than its box, so grazing the rim does not
        // count. A 100-wide aim has radius 45; with a 20-wide player the centres must come closer
        // than 55.
        const float aimRadius = 0.45f * aim->getBoundingBox().size.width;
        if (!circlesIntersect(aimAt.x, aimAt.y, aimRadius, at.x, at.y, radius)) continue;

        // Stops what the aim was playing, such as a scale of its own, before the hit animation
        // starts to shrink it.
        aim->stopAllActions();
        // Taken off the list before the hooks run, so they see just the aims still left, and the
        // fire drop's test for the last aim below comes out right.
        removeAim(aim);
        if (player->getType() == Player::kFireDrop) {
            // A fire drop burns through every aim in its way.
            player->animateHit();
            if (aims_.empty()) {
                player->setHitAim(true);
                removePlayer(player);
            }
        } else {
            // An ordinary player is used up by one aim. It leaves the list at once, but its node
            // stays in the tree while it shrinks and fades.
            player->setHitAim(true);
            player->getBody()->setColor(aim->getColor());
            player->runAction(engine::ScaleTo::create(0.02f, 0));
            player->getBody()->runAction(engine::FadeTo::create(0.02f, 0));
            removePlayer(player);
        }
        didHitTarget(aim, player);
        if (useCustomAimHitEffect) {
            if (auto effect = aimHitEffectCallback) effect(aim);
        } else {
            aim->runHitAnimation();
        }
        // One aim at most for each call, so a fire drop over two aims strikes them in successive
        // frames.
        return true;
    }
    return false;
}

void Level::emitDust(Player* player) {
    const bool fire = player->getType() == Player::kFireDrop;
    const int width = static_cast<int>(player->getWhiteBody()->getBoundingBox().size.width);
    const float w = static_cast<float>(width);
    // Fire sheds dust from the middle three fifths of its body: for a width of 100, x lies between
    // 20 and 80. A drop uses the full width.
    const float x = fire ? engine::Random::floatInRange(0.2f * w, 0.8f * w)
                         : static_cast<float>(engine::Random::intInRange(0, width));
    const Vec2 world = player->convertToWorldSpace(Vec2(x, 0));

    auto dust = Sprite::create("drop_dust_0.png");
    // Makes a speck a tenth as wide as the player, whatever the size of the picture.
    if (dust->getContentSize().width > 0)
        dust->setScale(0.1f * player->getContentSize().width / dust->getContentSize().width);
    dust->setPosition(convertToNodeSpace(world));
    addChild(dust, kLaunchedZOrder - 1);

    const float fall = stageFrame_ ? stageFrame_->getContentSize().height : getContentSize().height;
    std::vector<Ref<engine::FiniteTimeAction>> together;
    if (fire) {
        dust->setColor(kFireLight);
        together.emplace_back(engine::TintTo::create(0.2f, kFireGlow));
    } else {
        dust->setOpacity(static_cast<uint8_t>(engine::Random::intInRange(100, 255)));
    }
    together.emplace_back(engine::FadeTo::create(static_cast<float>(engine::Random::intInRange(5, 75)) / 100.0f, 0));
    together.emplace_back(engine::MoveBy::create(engine::Random::floatInRange(10.0f, 15.0f), Vec2(0, -fall)));
    // Spawn lasts as long as its longest part, so a speck fades out within 0.75 s but leaves the
    // tree when its fall of 10 to 15 s is over.
    dust->runAction(engine::Sequence::create(engine::Spawn::create(together), engine::RemoveSelf::create()));
}

void Level::lightDotsOf(Player* player, Path* path, bool list) {
    if (!path) return;
    // For a path from the tail list any type of player lights the dots, in the drop's colours.
    // Otherwise the type picks the colours, and types other than drop and fire drop light nothing.
    const bool fire = !list && player->getType() == Player::kFireDrop;
    if (!list && !fire && player->getType() != Player::kDrop) return;

    const Vec2 at = worldPosition(player);
    const engine::Size box = player->getBoundingBox().size * player->getTailFindScale();
    const engine::Rect light(at.x - box.width * 0.5f, at.y - box.height * 0.5f, box.width, box.height);
    const float hold = player->getTailLightTimeScale();
    // One track, one transform: walked up the tree once, not once a dot.
    const engine::AffineTransform toWorld = path->getNodeToWorldTransform();
    for (const auto& dot : path->dots()) {
        // The tag marks a dot that is still glowing. Without this test a player resting over it
        // would start another glow each frame, and the tints would fight.
        if (!dot->isVisible() || dot->getActionByTag(kLightTag)) continue;
        const Vec2 d = toWorld.apply(dot->getPosition());
        const engine::Size ds = dot->getBoundingBox().size;
        if (!light.intersectsRect(engine::Rect(d.x - ds.width * 0.5f, d.y - ds.height * 0.5f, ds.width, ds.height)))
            continue;
        Ref<engine::Sequence> glow;
        if (fire) {
            // Both glows last equally long. With hold = 2 this one takes 0.2 + 0.5 + 0.5 + 0.2 =
            // 1.4 s, and the drop's takes 0.2 + 1 + 0.2. Each ends on the path's own colour, so
            // the dot is left as it was found.
            glow = engine::Sequence::create(engine::TintTo::create(0.2f, kFireLight),
                                            engine::DelayTime::create(hold * 0.25f),
                                            engine::TintTo::create(hold * 0.25f, kFireGlow),
                                            engine::TintTo::create(0.2f, shapeColor(path->getPointColor())));
        } else {
            glow = engine::Sequence::create(engine::TintTo::create(0.2f, kDropLight),
                                            engine::DelayTime::create(hold * 0.5f),
                                            engine::TintTo::create(0.2f, shapeColor(path->getPointColor())));
        }
        glow->setTag(kLightTag);
        dot->runAction(glow);
    }
}

void Level::lightDots() {
    const auto players = players_;
    for (const auto& p : players) {
        // Leaves out players that do not ride: those waiting, standing still or already flying.
        if (p->getDisableTail() || !p->getIsActive() || p->getSpeedScale() <= 0 || p->getSwing()) continue;
        // Only a player on a track lights anything, its tail-path list included.
        if (!p->getPath() && !p->getTailPath()) continue;
        const auto tails = p->getTailPaths();
        // A tail list takes the place of the single path, even when the player has one.
        if (!tails.empty()) {
            for (Path* path : tails) lightDotsOf(p, path, true);
            continue;
        }
        Path* single = p->getTailPath() ? p->getTailPath() : p->getPath();
        // With this flag a tail path other than the player's own track stays dark.
        if (p->getTailOnlyForMyPath() && p->getPath() && single != p->getPath()) continue;
        lightDotsOf(p, single, false);
    }
}

void Level::update(float dt) {
    Ref<Level> keep(this); // a report may take the level out of its scene
    bool skipSlowMotion = false;
    // A hook that returns true takes over slow motion for this frame. It is copied first, so it
    // may replace itself while running.
    if (auto hook = slowMotionOverride) skipSlowMotion = hook();
    if (!skipSlowMotion) updateSlowMotion(dt);
    // Slow motion is handled before this return, so time can still run back to normal after a win.
    if (hitAllTargets_ || players_.empty()) return;

    const auto players = players_;
    for (const auto& p : players) {
        // A hook run for an earlier player may have removed this one from play, though the copy
        // still lists it.
        if (!p->getSwing() || !contains(players_, p.get())) continue;
        if (p->getType() == Player::kDrop || p->getType() == Player::kFireDrop) {
            // Time is gathered until the interval has passed, with one speck at most in a frame.
            // At 60 frames a second dt is about 0.017, so every frame sheds one; at 240 it takes
            // three frames.
            if (p->getDustDropTime() >= kDustInterval) {
                emitDust(p);
                p->setDustDropTime(0);
            }
            p->setDustDropTime(p->getDustDropTime() + dt);
        }
        strike(p);
        // A finished player is not also a miss.
        if (p->getHitAim() || !contains(players_, p.get())) continue;
        if (!p->getBoundingBox().intersectsRect(getBoundingBox())) {
            // Taken off first, so the report below sees who is left; for a last fire drop it finds
            // the list empty and counts the loss.
            removePlayer(p);
            playerSwingOutsideScene(p);
        }
    }

    lightDots();

    if (aims_.empty()) {
        // Winning needs both lists empty, so with the last aim gone the level still waits for
        // players not yet used. Without a delegate it is not marked as won, and with
        // disableGameOver_ it is marked but not reported.
        if (players_.empty() && delegate_) {
            if (!disableGameOver_) delegate_->didHitAllTargets(this);
            hitAllTargets_ = true;
        }
    } else if (players_.empty()) {
        // Aims remain but no one is left to strike them. If the last player flew out in this same
        // frame, the delegate hears of that player first and then gets this call with null. The
        // next frame returns early on the empty list, so the call is not repeated.
        playerSwingOutsideScene(nullptr);
    }
    // Lets go of a finger still held at the win, so that it does not keep time slowed.
    if (hitAllTargets_) QxTouch3D::getInstance()->set_touchEnd();
}

// ---- the running level -------------------------------------------------------------------

Level* Level::getCurrent() {
    const auto& all = runningLevels();
    // The level a game scene hosts carries the level tag; otherwise the latest to enter.
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if ((*it)->getTag() == kHostedLevelTag) return *it;
    return all.empty() ? nullptr : all.back();
}

void Level::onEnter() {
    VellLayer::onEnter();
    // Removed before it is added, so a level that enters again is listed once and counts as the
    // latest.
    forget(this);
    runningLevels().push_back(this);
    registerLevelDump();
}

void Level::onExit() {
    // Dropped before the base class takes the layer down, so getCurrent no longer returns a level
    // that is leaving.
    forget(this);
    VellLayer::onExit();
}

} // namespace game
