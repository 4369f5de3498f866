/*
 * Builds a target ring at a wanted diameter, moves it and plays its end when struck. Movement is
 * set up by setMoveAround or fallowSceneNode, which schedule the update that places the aim each
 * frame. If both are in use the followed node wins, because its position is written last.
 */
#include "game/gameplay/Aim.h"

#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Math.h"
#include "game/frame/SpaceDirector.h"

namespace game {

using engine::Ref;
using engine::Sprite;
using engine::Vec2;

namespace {
// At or below this scale the plain ring would look too thin: small aims get a bolder one.
constexpr float kSmallAimScale = 0.65f;
} // namespace

Ref<Aim> Aim::createWithRadius(float size) {
    if (SpaceDirector::getInstance()->isAspectRatio4to3()) size *= 0.75f;
    Ref<Aim> aim(new Aim());
    if (!aim->initWithTexture(nullptr, engine::Rect(0, 0, size, size))) return nullptr;
    aim->setOpacity(0);
    aim->setColor(engine::Color3B::WHITE);
    // Built at once, so that the ring is in place before the aim is first shown.
    aim->getBody();
    return aim;
}

Sprite* Aim::getBody() {
    if (!body_) {
        auto ring = Sprite::create("aim_0.png");
        const float width = getContentSize().width;
        float scale = ring->getContentSize().width > 0 ? width / ring->getContentSize().width : 1.0f;
        // For a 200-wide picture and a 100-wide aim the scale is 0.5, so the bolder picture is
        // used. The scale is worked out again from that picture's own width, which keeps the ring
        // as wide as the aim.
        if (scale <= kSmallAimScale) {
            ring->setTexture("aim_0_05.png");
            if (ring->getContentSize().width > 0) scale = width / ring->getContentSize().width;
        }
        ring->setScale(scale);
        ring->setPosition(Vec2(width * 0.5f, getContentSize().height * 0.5f));
        ring->setColor(kRingColor);
        addChild(ring);
        body_ = ring;
    }
    return body_;
}

void Aim::setMoveAround(float angleFrom, float angleTo, float speed, float radius, const Vec2& centre) {
    // The overload with one argument, which only switches the movement on in update.
    setMoveAround(1.0f);
    setAngleFrom(angleFrom);
    setAngleTo(angleTo);
    setMoveAroundSpeed(speed);
    setMoveAroundRadius(radius);
    setMoveAroundCenter(centre);
    setMoveAroundStep(angleFrom);
    scheduleUpdate();
}

void Aim::fallowSceneNode(engine::Node* node) {
    setFallowSceneNode(node);
    scheduleUpdate();
}

void Aim::update(float dt) {
    if (moveAround_ != 0) {
        const float turn = dt * moveAroundSpeed_;
        if (moveArroundLoop_) {
            moveAroundStep_ += turn;
        } else if (moveAroundDirUp_) {
            moveAroundStep_ += turn;
            // The turn comes after the limit is passed, so the angle may overshoot by up to one
            // step. At speed 10 and dt 0.1 a step is 1 degree: with a limit of 45, 44.5 goes to
            // 45.5 and the next frame returns to 44.5.
            if (moveAroundStep_ >= angleTo_) moveAroundDirUp_ = false;
        } else {
            moveAroundStep_ -= turn;
            if (moveAroundStep_ <= angleFrom_) moveAroundDirUp_ = true;
        }
        const float a = engine::degToRad(moveAroundStep_);
        // Sine for x and cosine for y put 0 degrees straight above the centre and 90 to its right.
        setPosition(moveAroundCenter_ + Vec2(engine::math::sin(a) * moveAroundRadius_, engine::math::cos(a) * moveAroundRadius_));
    }
    // A followed node taken out of the scene no longer says where the aim should be.
    engine::Node* followed = fallowSceneNode_.get();
    if (followed && followed->isRunning()) {
        const Vec2 p = followed->getParent() ? followed->getParent()->convertToWorldSpace(followed->getPosition())
                                             : followed->getPosition();
        setPosition(p);
    }
}

void Aim::cleanup() {
    fallowSceneNode_ = nullptr;
    Sprite::cleanup();
}

void Aim::runHitAnimation() {
    auto filled = Sprite::create("aim_0_filled.png");
    const float width = getContentSize().width;
    filled->setPosition(Vec2(width * 0.5f, getContentSize().height * 0.5f));
    filled->setColor(engine::Color3B::WHITE);
    filled->setScale(0);
    addChild(filled);
    const float full = filled->getContentSize().width > 0 ? width / filled->getContentSize().width : 1.0f;
    filled->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(0.3f, full), 3.0f));
    // The filled ring is a child, so it shrinks along with the aim. It pops up alone for 0.15 s,
    // then the aim takes 0.24 s to close, and both are gone from sight after 0.39 s.
    runAction(engine::Sequence::create(engine::DelayTime::create(0.15f),
                                       engine::EaseIn::create(engine::ScaleTo::create(0.24f, 0), 2.2f)));
}

} // namespace game
