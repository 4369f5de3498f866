/*
 * Builds a clock from circle and line paths and turns it by rotating the paths, with the dots
 * carried along as their children. configure() lays out the dial, two hands and three targets and
 * starts the dial. From then on didHitTarget() drives the change: its first call halts the dial,
 * starts both hands and arms the dots, and handsStarted_ makes later calls return at once.
 */
#include "game/levels/clock/LevelClock.h"

#include "engine/actions/ActionInterval.h"
#include "game/levels/SpecialLevels.h"

namespace game {

using engine::Vec2;

namespace {
constexpr float kDialDiameter = 0.55f; // of the height
constexpr Vec2 kCentre{0.5f, 0.4f};    // of the width and height
constexpr float kHandLength = 0.2f;    // of the height
constexpr float kAimSize = 0.175f;     // of the height
// The first two lie right and left of the centre at its own height, 0.4; the third is straight
// above it.
constexpr Vec2 kAims[] = {{0.875f, 0.4f}, {0.125f, 0.4f}, {0.5f, 0.85f}};

void turnForever(engine::Node* node, float seconds) {
    node->runAction(engine::RepeatForever::create(engine::RotateBy::create(seconds, 360)));
}
} // namespace

engine::Ref<LevelClock> LevelClock::create() {
    engine::Ref<LevelClock> level(new LevelClock());
    return level->init() ? level : nullptr;
}

bool LevelClock::init() { return Level::init(); }

// Both hands are built alike and lie on top of each other until the first strike; their turn times
// alone part them. The tip is the hand's child, placed at its far end, so it needs no motion of
// its own.
Path* LevelClock::addHand() {
    const engine::Size size = getContentSize();
    auto hand = Path::createLine(kHandLength * size.height, 0);
    // Turns about the dial's centre, pointing up to start with.
    hand->setAnchorPoint(Vec2(0, 0.5f));
    hand->setPosition(Vec2(kCentre.x * size.width, kCentre.y * size.height));
    hand->setRotation(-90);
    addChild(hand);
    addPath(hand);

    auto tip = Player::createWithSize(getPlayerSize());
    const engine::Size handSize = hand->getContentSize();
    tip->setPosition(Vec2(handSize.width, handSize.height * 0.5f));
    hand->addChild(tip);
    tip->setActive(false);
    tip->setAutoRotate(false);
    tip->setRotation(90);
    tip->setPathStep(84);
    tip->setSpeedScale(0);
    addPlayer(tip);
    return hand;
}

void LevelClock::configure() {
    Level::configure();
    const engine::Size size = getContentSize();

    auto dial = Path::createCircle(kDialDiameter * size.height);
    dial->setPosition(Vec2(kCentre.x * size.width, kCentre.y * size.height));
    dial->setRotation(-180);
    addChild(dial);
    addPath(dial);
    dial_ = dial;

    // The dial's dot rides on its rim, facing outwards, and goes round with it.
    auto rider = Player::createWithSize(getPlayerSize());
    dial->addChild(rider);
    rider->setRotation(0);
    rider->setActive(true);
    rider->setSpeedScale(0);
    rider->setAutoRotate(false);
    // The top of the dial's box is a point on its rim. As the dial starts at -180 degrees, the dot
    // begins at the bottom.
    rider->setPosition(Vec2(dial->getContentSize().width * 0.5f, dial->getContentSize().height));
    addPlayer(rider);
    // One turn in 10 s is 36 degrees a second.
    turnForever(dial, kDialTurn);

    fastHand_ = addHand();
    slowHand_ = addHand();

    for (const Vec2& at : kAims) {
        auto aim = Aim::createWithRadius(kAimSize * size.height);
        aim->setPosition(Vec2(at.x * size.width, at.y * size.height));
        addChild(aim);
        addAim(aim);
    }
}

void LevelClock::didHitTarget(Aim* aim, Player* player) {
    (void)aim;
    (void)player;
    // Only the first strike changes the clock, and only it chimes.
    if (handsStarted_) return;
    // Ends the endless turn and leaves the dial at the angle it has reached.
    dial_->stopAllActions();
    handsStarted_ = true;
    // The guard above matters here: a second endless turn on the same hand would add to the first
    // and speed it up.
    turnForever(fastHand_, kFastHandTurn);
    turnForever(slowHand_, kSlowHandTurn);
    for (const auto& p : getPlayers()) p->setActive(true);
    playHitSound();
}

// Here create() leaves the level empty, so it is configured before it is handed out.
engine::Ref<Level> createClockLevel() {
    auto level = LevelClock::create();
    if (level) level->configure();
    return level;
}

} // namespace game
