/*
 * Builds a player as an unseen sprite with visible child sprites, and drives it frame by frame.
 * While it stands, update spins it and walks it along its path; once swing_ is set, update hands
 * it to a single flight action and stops running. Circles and lines are followed by pathStep_, a
 * position from 0 to 100, and shapes by pathStepIndex_, a place in the point list; lines and
 * shapes share the up and down flags for direction. Arming and hits only change the look of the
 * children, which are made on first use.
 */
#include "game/gameplay/Player.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Math.h"
#include "engine/core/Director.h"
#include "game/access/AccessSettings.h"
#include "game/gameplay/Path.h"

namespace game {

namespace {
// The armed mark's ring, across, in widths of the drop.
constexpr float kArmedMarkWidth = 1.9f;
} // namespace

using engine::Ref;
using engine::Sprite;
using engine::Vec2;

namespace {
const char* const kWhitePicture = "fire_drop_2_white.png";
const char* const kInactivePicture = "fire_drop_5_inactive.png";
// How close a walker must come to a shape point before heading for the next one.
constexpr float kArriveDistance = 3.0f;
} // namespace

Ref<Player> Player::createWithSize(const engine::Size& size) { return createWithSize(size, kDrop); }

// The type is set before the body is made, because the body's picture and anchor both depend on
// it.
Ref<Player> Player::createWithSize(const engine::Size& size, int type) {
    Ref<Player> player(new Player());
    player->type_ = type;
    if (!player->initWithTexture(nullptr, engine::Rect(0, 0, size.width, size.height))) return nullptr;
    player->setOpacity(0);
    player->setColor(engine::Color3B::WHITE);
    player->getBody();
    player->scheduleUpdate();
    return player;
}

// Scales the picture evenly to the player's width: an 80-wide picture on a 40-wide player gets
// scale 0.5. The anchor lies below the picture's middle, so the round part rather than the tip
// sits on the player's centre. Once added, the sprite is held by the child list, which keeps the
// returned pointer valid.
Sprite* Player::makeBodySprite(const char* picture, int z) {
    auto sprite = Sprite::create(picture);
    const float w = sprite->getContentSize().width;
    if (w > 0) sprite->setScale(getContentSize().width / w);
    sprite->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
    sprite->setAnchorPoint(type_ == kFireDrop ? Vec2(0.5f, 0.325f) : Vec2(0.5f, 0.28f));
    addChild(sprite, z);
    return sprite;
}

Sprite* Player::getBody() {
    if (!body_) {
        body_ = makeBodySprite(type_ == kFireDrop ? "fire_drop_4.png" : "drop_0.png", 0);
        body_->setColor(kActiveColor);
    }
    return body_;
}

Sprite* Player::getWhiteBody() {
    if (!whiteBody_) {
        whiteBody_ = makeBodySprite(kWhitePicture, 1);
        whiteBody_->setVisible(false);
    }
    return whiteBody_;
}

void Player::showArmedMark(bool shown) {
    // Hiding a ring that was never made must not make one.
    if (!armedMark_ && !shown) return;
    if (!armedMark_) {
        auto ring = Sprite::create("aim_0.png");
        const float w = ring->getContentSize().width;
        if (w > 0) ring->setScale(kArmedMarkWidth * getContentSize().width / w);
        ring->setPosition(Vec2(getContentSize().width * 0.5f, getContentSize().height * 0.5f));
        ring->setColor(engine::Color3B::WHITE);
        addChild(ring, 2);
        armedMark_ = ring.get();
    }
    armedMark_->setVisible(shown);
}

// A plain drop shows its state by tint. A fire drop keeps its body untinted and shows its state
// through the overlay, whose picture is swapped here. The contrast setting is read at the moment
// of the call.
void Player::setActive(bool active) {
    setIsActive(active);
    showArmedMark(active && type_ == kDrop && Access::get().highContrast);
    if (type_ == kDrop) {
        getBody()->setColor(active ? getActiveColor() : kInactiveColor);
    } else if (type_ == kFireDrop) {
        getBody()->setColor(engine::Color3B::WHITE);
        Sprite* overlay = getWhiteBody();
        overlay->setTexture(active ? kWhitePicture : kInactivePicture);
        const float w = overlay->getContentSize().width;
        if (w > 0) overlay->setScale(getContentSize().width / w);
        overlay->setVisible(!active);
    } else {
        getBody()->setColor(kActiveColor);
    }
}

void Player::animateHit() {
    if (type_ != kFireDrop) return;
    Sprite* overlay = getWhiteBody();
    overlay->setVisible(true);
    // An earlier flash is stopped before the opacity is set; otherwise its fade would go on
    // pulling the new value down.
    overlay->stopActionByTag(kFlashTag);
    overlay->setOpacity(255);
    // With reduced motion the hit's white dies away instead of blinking.
    const bool soft = Access::reducedMotion();
    if (soft) overlay->setOpacity(160);
    // The flash holds for 0.03 s and then fades, 0.08 s in all, or 0.43 s with reduced motion.
    auto flash =
        engine::Sequence::create(engine::DelayTime::create(0.03f), engine::FadeTo::create(soft ? 0.4f : 0.05f, 0));
    flash->setTag(kFlashTag);
    overlay->runAction(flash);
}

void Player::setPositionAtPathPoint(int index) {
    if (!path_ || path_->getType() != PATH::SHAPE) return;
    const auto& pts = path_->points();
    if (index < 0 || static_cast<size_t>(index) >= pts.size()) return;
    // The walk resumes from here: the next step finds this point already reached and heads for its
    // neighbour.
    pathStepIndex_ = index;
    setPosition(pts[static_cast<size_t>(index)]);
}

void Player::updateMove(float dt, const Vec2& target, float speed) {
    const float step = dt * speed;
    if (step <= 0) return;
    const Vec2 to = target - getPosition();
    const float distance = to.length();
    // This also catches a distance of zero, so the division below is never by zero. With dt 0.1
    // and speed 200 the step is 20; at distance 50 the player covers 0.4 of the way.
    if (step >= distance) {
        setPosition(target);
        return;
    }
    setPosition(getPosition() + to * (step / distance));
}

void Player::update(float dt) {
    if (swing_) {
        // The tag shows that a flight is already running, so a second one is never stacked on it.
        if (getActionByTag(kFlightTag)) return;
        const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
        const float diagonal = std::sqrt(screen.width * screen.width + screen.height * screen.height);
        const float a = engine::degToRad(getRotation());
        // Rotation 0 flies straight up and 90 flies right. On a 300 by 400 screen the flight is
        // 500 points long, enough to leave the screen from any place on it.
        auto flight = engine::MoveTo::create(getFlightDuration(),
                                             getPosition() + Vec2(engine::math::sin(a) * diagonal, engine::math::cos(a) * diagonal));
        flight->setTag(kFlightTag);
        runAction(flight);
        // From here the flight is an action: slow motion stretches it like any other.
        unscheduleUpdate();
        return;
    }

    if (autoRotate_) {
        // At scale 1 this is 100 degrees a second. The spin comes before the stop check, so a
        // stopped player still turns.
        const float turn = dt * rotationScale_ * 100.0f;
        setRotation(getRotation() + (rotationReverse_ ? -turn : turn));
    }
    if (stopMove_ || !path_ || !isMovingInUpdate_) return;

    switch (path_->getType()) {
    case PATH::CIRCLE: {
        // Ten units a second at speed 1, so a round takes ten seconds; it restarts at 0 and drops
        // any overrun.
        pathStep_ += dt * speedScale_ * 10.0f;
        if (pathStep_ >= 100.0f) pathStep_ = 0;
        const Vec2 world = path_->getPointByPathStep(pathStep_);
        // The circle's point is taken as a world position and brought into the parent's space.
        setPosition(getParent() ? getParent()->convertToNodeSpace(world) : world);
        break;
    }
    case PATH::LINE: {
        // Twenty units a second, five seconds each way. With neither flag set the step holds
        // still, and a direction is picked below only at an end, as for a new player at 0.
        if (pathStepUp_) pathStep_ += dt * speedScale_ * 20.0f;
        else if (pathStepDown_) pathStep_ -= dt * speedScale_ * 20.0f;
        if (pathStep_ >= 100.0f) {
            pathStepUp_ = false;
            pathStepDown_ = true;
        } else if (pathStep_ <= 0.0f) {
            pathStepUp_ = true;
            pathStepDown_ = false;
        }
        setPosition(path_->getPointByPathStep(pathStep_));
        break;
    }
    case PATH::SHAPE: walkShape(dt); break;
    default: break;
    }
}

void Player::walkShape(float dt) {
    const auto& pts = path_->points();
    // One point is nowhere to walk to (and turning back would leave the list).
    if (pts.size() < 2) return;
    const int last = static_cast<int>(pts.size()) - 1;
    // The index and the path are set separately, so the index may lie outside this list.
    pathStepIndex_ = std::clamp(pathStepIndex_, 0, last);
    if (!pathStepUp_ && !pathStepDown_) pathStepUp_ = true;

    const float speed = engine::Director::getInstance()->getVisibleSize().width * 0.1132f * speedScale_;
    const Vec2 target = pts[static_cast<size_t>(pathStepIndex_)];
    updateMove(dt, target, speed);
    // Near enough counts as reached; the index moves on by at most one point a call.
    if (getPosition().distance(target) > kArriveDistance) return;

    if (pathStepUp_) {
        // With four points, passing index 3 leads to 0 on a round path and back to 2 otherwise.
        // Without the instant jump, the player walks from the last point to the first.
        if (++pathStepIndex_ > last) {
            if (pathCycleRound_) {
                pathStepIndex_ = 0;
                if (instantJumpOnPathEnd_) setPosition(pts[0]);
            } else {
                pathStepUp_ = false;
                pathStepDown_ = true;
                pathStepIndex_ = last - 1;
            }
        }
    } else {
        if (--pathStepIndex_ < 0) {
            if (pathCycleRound_) {
                pathStepIndex_ = last;
                if (instantJumpOnPathEnd_) setPosition(pts[static_cast<size_t>(last)]);
            } else {
                pathStepDown_ = false;
                pathStepUp_ = true;
                pathStepIndex_ = 1;
            }
        }
    }
}

} // namespace game
