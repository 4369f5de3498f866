/*
 * Assembles a padlock and a key from named path shapes and animates them open when one particular
 * target is hit. configure() builds the shapes first, because their sizes and positions place one
 * another, and then puts a dot on the key, the body and the shackle. didHitTarget() compares the
 * struck target with keyAim_ and calls openLock(), which starts all the opening moves at once. The
 * anchors chosen in configure() are the hinges those moves turn about.
 */
#include "game/levels/final/LevelFinal.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/SpecialLevels.h"

namespace game {

using engine::Vec2;

namespace {
constexpr float kShapeScale = 0.75f;
constexpr float kAimSize = 0.15f;           // of the height
constexpr Vec2 kLockCentre{0.25f, 0.325f};  // of the width and height
constexpr Vec2 kKeyAim{0.25f, 0.75f};
constexpr float kGlideX = 0.9f;             // the gliding targets' column
constexpr float kGlideLow = 0.2f, kGlideHigh = 0.8f;
constexpr float kGlideTime = 4.0f;
constexpr int kShackleDot = 8;              // where the shackle's dot waits

engine::Ref<engine::FiniteTimeAction> eased(engine::ActionInterval* action, float rate) {
    return engine::EaseInOut::create(action, rate);
}
} // namespace

engine::Ref<LevelFinal> LevelFinal::create() {
    engine::Ref<LevelFinal> level(new LevelFinal());
    return level->init() ? level : nullptr;
}

bool LevelFinal::init() { return Level::init(); }

// Registers the shape with the level whatever its parent is. The position set later is in the
// parent's coordinates, which matters for a shape hung on another shape.
Path* LevelFinal::addShape(const char* name, engine::Node* parent, int z) {
    auto path = Path::createPath(PathParser::getInstance()->pathData(name), kShapeScale, false);
    parent->addChild(path, z);
    addPath(path);
    return path;
}

// The path is set before the position, since a dot number means something only on a known path.
// Callers may override the round cycling and the starting dot 0 afterwards, as the latch does.
Player* LevelFinal::addRider(Path* path, float rotation, bool active) {
    auto player = Player::createWithSize(getPlayerSize());
    path->addChild(player);
    player->setRotation(rotation);
    player->setPath(path);
    player->setAutoRotate(false);
    player->setPathCycleRound(true);
    player->setPositionAtPathPoint(0);
    player->setActive(active);
    addPlayer(player);
    return player;
}

void LevelFinal::configure() {
    Level::configure();
    const engine::Size size = getContentSize();
    const float w = size.width, h = size.height;
    const float r = kAimSize * h;

    auto keyAim = Aim::createWithRadius(r);
    keyAim->setPosition(Vec2(kKeyAim.x * w, kKeyAim.y * h));
    addChild(keyAim);
    addAim(keyAim);
    keyAim_ = keyAim;

    // The lock's body is only a track: its ring is drawn by the shackle and the halves below.
    Path* body = addShape("full_circle", this, 1);
    body->setAnchorPoint(Vec2(0, 0));
    // The anchor is the lower left corner, so half the size is taken off to centre the body: with
    // w = 1000 and a body 200 wide, x is 250 - 100 = 150.
    body->setPosition(Vec2(kLockCentre.x * w - body->getContentSize().width * 0.5f,
                           kLockCentre.y * h - body->getContentSize().height * 0.5f));
    body->setPointsVisible(false);

    shackle_ = addShape("half_circle", this);
    // This corner is the hinge. Turning by -90 about it carries the right foot from beside the
    // left foot to straight above it.
    shackle_->setAnchorPoint(Vec2(0, 0));
    const engine::Size shackle = shackle_->getContentSize();
    shackle_->setPosition(Vec2(kLockCentre.x * w - shackle.width * 0.5f, kLockCentre.y * h));
    // Its left foot is the body's dot too.
    if (!shackle_->dots().empty()) shackle_->dots().front()->setVisible(false);

    // A child of the shackle, hinged at its right foot, so it swings with the shackle and adds its
    // own turn to that.
    shackleEnd_ = addShape("half_circle_bottom", shackle_);
    shackleEnd_->setAnchorPoint(Vec2(1.0f, 0.98f));
    shackleEnd_->setPosition(Vec2(shackle.width, 0));

    lockBottom_ = addShape("half_circle_bottom", this);
    // Hinged at the left, near the top edge, on the same point as the shackle's left foot.
    lockBottom_->setAnchorPoint(Vec2(0, 0.98f));
    lockBottom_->setPosition(Vec2(kLockCentre.x * w - shackle.width * 0.5f, kLockCentre.y * h));

    key_ = addShape("key_front", this);
    key_->setPosition(Vec2(shackle_->getPositionX() + shackle.width + key_->getContentSize().width * 0.5f,
                           shackle_->getPositionY() + shackle.height));
    key_->setRotation(90);

    // Two targets glide up and down the right-hand side, one against the other.
    const Vec2 low(kGlideX * w, kGlideLow * h), high(kGlideX * w, kGlideHigh * h);
    // Each target goes to the other end and back in 4 s + 4 s. It finishes where it began, so the
    // repeat has no jump, and the equal times keep the two opposite each other.
    for (const auto& [from, to] : {std::pair{low, high}, std::pair{high, low}}) {
        auto aim = Aim::createWithRadius(r);
        aim->setPosition(from);
        addChild(aim);
        addAim(aim);
        aim->runAction(engine::RepeatForever::create(engine::Sequence::create(
            eased(engine::MoveTo::create(kGlideTime, to), 2), eased(engine::MoveTo::create(kGlideTime, from), 2))));
    }

    // The key's dot is the one armed at the start; the other two are added inactive.
    keyPlayer_ = addRider(key_, 0, true);
    addRider(body, 0, false);
    Player* latch = addRider(shackle_, 180, false);
    // Replaces what addRider() set: no cycling, and dot 8 instead of dot 0. The speed scale of 0
    // keeps it waiting there.
    latch->setPathCycleRound(false);
    latch->setPositionAtPathPoint(kShackleDot);
    latch->setSpeedScale(0);
}

void LevelFinal::didHitTarget(Aim* aim, Player* player) {
    Level::didHitTarget(aim, player);
    // The base handler has run by now, so the target is only compared by address and not read.
    if (aim == keyAim_) openLock();
}

// The moves run side by side and all end at kOpenTime. The shackle's end waits 2.5 s and turns
// during the last 2.5 s, when the shackle is already on its way.
void LevelFinal::openLock() {
    lockBottom_->runAction(eased(engine::RotateTo::create(kOpenTime, -20), 2.5f));
    shackle_->runAction(eased(engine::RotateTo::create(kOpenTime, -90), 2));
    shackleEnd_->runAction(engine::Sequence::create(engine::DelayTime::create(kOpenTime * 0.5f),
                                                    eased(engine::RotateTo::create(kOpenTime * 0.5f, -70), 2.5f)));

    key_->runAction(eased(engine::RotateTo::create(kOpenTime, 0), 2.5f));
    key_->setOpacity(0);
    // Runs together with the turn above, as one changes the position and the other the rotation. A
    // key 200 high sinks by 199.
    key_->runAction(eased(engine::MoveBy::create(kOpenTime, Vec2(0, -0.995f * key_->getContentSize().height)), 1.875f));
    key_->setTransformToPath(PathParser::getInstance()->pathData("key_front_transformed"));
}

engine::Ref<Level> createFinalLevel() {
    auto level = LevelFinal::create();
    if (level) level->configure();
    return level;
}

} // namespace game
