/*
 * Builds a beetle out of dotted shapes, keeps its legs and feelers moving, and crawls it round a
 * closed list of waypoints. The parts hang on a hidden frame shape, which hangs on a carrier
 * sprite inside the beetle. The jitter moves the carrier, while the crawl moves and turns the
 * beetle itself, so the two never fight over one position. The beetle must have its size before
 * configure, which measures everything from it; updateBug then does one frame of braking, moving
 * and turning.
 */
#include "game/levels/bugs/LevelBug.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Math.h"
#include "engine/core/Director.h"
#include "game/gameplay/PathParser.h"

namespace game {

using engine::Ref;
using engine::Vec2;

namespace {
constexpr float kCrawlSpeed = 0.915f; // visible widths a second
constexpr float kFeelerSwing = 13.5f;
constexpr float kFeelerSeconds = 0.5f;
constexpr float kStepSeconds = 0.05f; // one leg stroke
constexpr float kEaseRate = 2.0f;
constexpr float kJitterTurn = 6.0f;
constexpr float kJitterRise = 0.01f; // of the beetle's width

// The legs' strokes, one turn each way, in the order of the moving parts.
constexpr float kLegSwings[] = {-15.0f, 15.0f, 17.5f, -17.5f, 13.5f, 13.5f};

Ref<engine::FiniteTimeAction> easedTurnTo(float seconds, float angle, float rate) {
    return engine::EaseInOut::create(engine::RotateTo::create(seconds, angle), rate);
}
Ref<engine::FiniteTimeAction> strokeBy(Ref<engine::ActionInterval> action) {
    return engine::EaseOut::create(action, kEaseRate);
}
} // namespace

Ref<LevelBug> LevelBug::create() {
    Ref<LevelBug> bug(new LevelBug());
    if (!bug->initWithTexture(nullptr, engine::Rect::ZERO)) return nullptr;
    // On a screen 400 points wide this gives 366 points a second.
    bug->speed_ = kCrawlSpeed * engine::Director::getInstance()->getVisibleSize().width;
    return bug;
}

// Needs carrier_ and frameShape_ in place: the shape is scaled to the carrier's box, while the
// position is in the frame's space. Mirroring flips the part about its anchor, so its box then
// lies on the other side of that point. The frame's child list keeps the returned part alive.
Path* LevelBug::addPart(const char* shape, Vec2 anchor, Vec2 at, bool mirrored) {
    auto data = PathParser::getInstance()->pathData(shape, carrier_->getContentSize());
    auto part = Path::createPath(data, 1.0f, false);
    part->setAnchorPoint(anchor);
    part->setPosition(at);
    if (mirrored) part->setScaleX(-1);
    part->setPointsColor(kDotColor);
    frameShape_->addChild(part);
    return part.get();
}

void LevelBug::configure() {
    const engine::Size size = getContentSize();
    auto carrier = engine::Sprite::create();
    carrier->setTextureRect(engine::Rect(0, 0, size.width, size.height));
    carrier->setPosition(Vec2(0.5f * size.width, 0.5f * size.height));
    carrier->setOpacity(0);
    addChild(carrier);
    carrier_ = carrier;

    // The whole beetle, hidden: the frame the parts are placed in.
    auto frame = Path::createPath(PathParser::getInstance()->pathData("egbug", size), 1.0f, false);
    frame->setPosition(Vec2(0.5f * size.width, 0.5f * size.height));
    frame->setPointsOpacity(0);
    carrier->addChild(frame);
    frameShape_ = frame;
    const engine::Size e = frame->getContentSize();

    // Each leg stands on its root: the corner of its box nearest the body.
    longLeg_ = addPart("egbug_leg_long", {1, 0}, {0, 0.525f * e.height}, false);
    // The x position depends on the part's own width, known only once it is built, hence the
    // second step. A leg 20 wide gets x 30.7 and, anchored at its right edge, covers 10.7 to 30.7.
    longLeg_->setPositionX(1.535f * longLeg_->getContentSize().width);
    longLegMirrored_ = addPart("egbug_leg_long", {0, 0}, {0, 0.525f * e.height}, true);
    // Anchored at its left edge and flipped, the leg reaches left from its position: 20 wide in a
    // frame 100 wide, it stands at 100 and covers 80 to 100.
    longLegMirrored_->setPositionX(1.5f * longLegMirrored_->getContentSize().width + 0.7f * e.width);
    longerLeg_ = addPart("egbug_leg_longer", {1, 1}, {0, 0.475f * e.height}, false);
    longerLeg_->setPositionX(1.55f * longerLeg_->getContentSize().width);
    longerLegMirrored_ = addPart("egbug_leg_longer", {0, 1}, {0, 0.475f * e.height}, true);
    longerLegMirrored_->setPositionX(1.5f * longerLegMirrored_->getContentSize().width + 0.7f * e.width);
    centerLeg_ = addPart("egbug_leg_center", {1, 1}, {0, 0.5f * e.height}, false);
    centerLeg_->setPositionX(centerLeg_->getContentSize().width);
    centerLegMirrored_ = addPart("egbug_leg_center", {1, 1}, {0, 0.5f * e.height}, true);
    // This pair keeps the right-edge anchor on both sides, so the flipped leg reaches right: with
    // the same sizes it stands at 80 and covers 80 to 100.
    centerLegMirrored_->setPositionX(centerLegMirrored_->getContentSize().width + 0.6f * e.width);
    body_ = addPart("egbug_body", {0.5f, 0.5f}, {0.49f * e.width, 0.485f * e.height}, false);
    leftFeeler_ = addPart("egbug_top", {1, 0}, {0.465f * e.width, 0.865f * e.height}, false);
    rightFeeler_ = addPart("egbug_top_r", {0, 0}, {0.525f * e.width, 0.865f * e.height}, false);

    // The feelers start with opposite signs, so they open and close together, one full wave a
    // second. They are not among the moving parts, so animate(false) leaves them waving.
    auto wave = [](Path* feeler, float first) {
        feeler->runAction(engine::RepeatForever::create(engine::Sequence::create(
            easedTurnTo(kFeelerSeconds, first, kEaseRate), easedTurnTo(kFeelerSeconds, -first, kEaseRate))));
    };
    wave(leftFeeler_, kFeelerSwing);
    wave(rightFeeler_, -kFeelerSwing);

    // The order must match kLegSwings, which is read by the same index. The carrier comes last,
    // past the six strokes, and gets the jitter instead.
    movingParts_ = {Ref<engine::Node>(longLeg_),         Ref<engine::Node>(longLegMirrored_),
                    Ref<engine::Node>(longerLeg_),       Ref<engine::Node>(longerLegMirrored_),
                    Ref<engine::Node>(centerLeg_),       Ref<engine::Node>(centerLegMirrored_),
                    Ref<engine::Node>(carrier_)};
    animate(true);
    setOpacity(0);
}

// Old actions are stopped in both cases, so switching on twice does not run two sets of strokes at
// once.
void LevelBug::animate(bool on) {
    for (const auto& part : movingParts_) {
        part->stopAllActions();
        if (!on) part->setRotation(0);
    }
    if (!on) return;
    for (size_t i = 0; i < std::size(kLegSwings) && i < movingParts_.size(); ++i) {
        const float a = kLegSwings[i];
        // A leg swings to its angle and then to the opposite one, a full cycle in 0.1 s.
        movingParts_[i]->runAction(engine::RepeatForever::create(engine::Sequence::create(
            strokeBy(engine::RotateTo::create(kStepSeconds, a)), strokeBy(engine::RotateTo::create(kStepSeconds, -a)))));
    }
    const float rise = kJitterRise * getContentSize().width;
    // Each turn is undone by its opposite, so the carrier ends a cycle where it began. The rise
    // below works the same way and runs alongside as a separate action: 2 points up and down for a
    // beetle 200 wide.
    carrier_->runAction(engine::RepeatForever::create(engine::Sequence::create(
        strokeBy(engine::RotateBy::create(kStepSeconds, -kJitterTurn)),
        strokeBy(engine::RotateBy::create(kStepSeconds, kJitterTurn)))));
    carrier_->runAction(engine::RepeatForever::create(
        engine::Sequence::create(strokeBy(engine::MoveBy::create(kStepSeconds, Vec2(0, rise))),
                                 strokeBy(engine::MoveBy::create(kStepSeconds, Vec2(0, -rise))))));
}

// Returns true only on the call that lands on the target. A step of zero returns false even when
// the beetle already stands there, so a halted beetle keeps its waypoint.
bool LevelBug::updateMove(float dt, const Vec2& target, float speed) {
    const float step = dt * speed;
    if (step <= 0) return false;
    const Vec2 gap = target - getPosition();
    const float distance = gap.length();
    if (step >= distance) {
        setPosition(target);
        return true;
    }
    setPosition(getPosition() + gap * (step / distance));
    return false;
}

void LevelBug::updateRotate(float dt, float targetAngle, float factor) {
    const float rotation = getRotation();
    const float d = std::abs(targetAngle - rotation);
    if (d <= 0) {
        setRotation(targetAngle);
        return;
    }
    // The turn is a share of the gap still left, and the factor counts squared.
    const float turn = d * dt * factor * factor;
    setRotation(rotation > targetAngle ? rotation - turn : rotation + turn);
}

void LevelBug::updateBug(float dt) {
    // An empty list would also make the wrap below divide by zero.
    if (waypoints_.empty()) return;
    const Vec2 target = waypoints_[static_cast<size_t>(waypointIndex_)];
    // The speed stops at zero; a negative one would have no meaning for the move.
    if (stopping_) speed_ = std::max(speed_ - kBrake, 0.0f);
    // The index wraps, so after the last of four waypoints, index 3, comes index 0 again.
    if (updateMove(dt, target, speed_)) waypointIndex_ = (waypointIndex_ + 1) % static_cast<int>(waypoints_.size());
    // The bearing from where the beetle now stands, clockwise from straight up.
    const float a = engine::radToDeg(engine::math::atan2(target.x - getPositionX(), target.y - getPositionY()));
    // The bearing lies within -180 to 180, so adding a full turn gives a target from 180 to 540; a
    // waypoint straight to the right gives 450.
    updateRotate(dt, a + 360, 10);
}

// Only the nine visible parts are listed; the hidden frame and the carrier are left out.
std::vector<Path*> LevelBug::getShapes() const {
    return {leftFeeler_,        rightFeeler_, longLeg_,           longLegMirrored_, longerLeg_,
            longerLegMirrored_, centerLeg_,   centerLegMirrored_, body_};
}

} // namespace game
