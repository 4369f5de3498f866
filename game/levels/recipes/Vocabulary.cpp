/*
 * Builds level elements from short calls. A track goes through place, which positions it, adds it
 * to a parent and registers it with the level; aimAt takes the same steps for a target. Players
 * come from walker, which wants their track built first and applies a Walk's fields in a fixed
 * order. The makers of single elements return a raw pointer, or null when creation fails, while
 * the scene tree holds the node itself. The closing functions turn lists of actions into endless
 * loops.
 */
#include "game/levels/recipes/Vocabulary.h"

#include "game/gameplay/PathParser.h"
#include "game/levels/Level0.h"

namespace game::recipe {

namespace {
engine::Node* parentOr(Level0& level, engine::Node* parent) { return parent ? parent : &level; }

// The Ref handed in is let go on return, so the returned pointer stays good as long as the parent
// or the level holds the path.
Path* place(Level0& level, engine::Ref<Path> path, engine::Vec2 at, float rotation, engine::Node* parent) {
    if (!path) return nullptr;
    path->setPosition(at);
    path->setRotation(rotation);
    parentOr(level, parent)->addChild(path);
    level.addPath(path);
    return path.get();
}
} // namespace

Screen::Screen(const Level0& level) : w(level.getContentSize().width), h(level.getContentSize().height) {}

// Without a stage frame node stays null and w and h stay 0, so at() then gives the origin for any
// fractions.
PlayFrame::PlayFrame(const Level0& level) : node(level.getStageFrame()) {
    if (node) {
        w = node->getContentSize().width;
        h = node->getContentSize().height;
    }
}

Path* circleAt(Level0& level, float diameter, engine::Vec2 at, engine::Node* parent) {
    return place(level, Path::createCircle(diameter), at, 0, parent);
}

Path* lineAt(Level0& level, float length, engine::Vec2 at, float rotation, engine::Node* parent) {
    return place(level, Path::createLine(length, 0), at, rotation, parent);
}

Path* shapeAt(Level0& level, const std::string& name, float scale, engine::Vec2 at, engine::Node* parent) {
    return place(level, Path::createPath(PathParser::getInstance()->pathData(name), scale, false), at, 0, parent);
}

Path* shapeAtNoAspect(Level0& level, const std::string& name, float scale, engine::Vec2 at, engine::Node* parent) {
    return place(level, Path::createPathNoAspect(PathParser::getInstance()->pathData(name), scale), at, 0, parent);
}

// Numbers below 0 and empty optionals mean unset and are skipped. An optional that holds false is
// still passed on, so a recipe can switch a default off.
Player* walker(Level0& level, Path* track, const Walk& walk, engine::Node* parent) {
    auto player = Player::createWithSize(level.getPlayerSize(), walk.type);
    if (!player) return nullptr;
    // The parent falls back in two steps: the one given, then the track, then the level. The cast
    // gives both branches of the inner choice one type.
    engine::Node* home = parent ? parent : track ? static_cast<engine::Node*>(track) : &level;
    home->addChild(player);
    // A player finds its dot through its own path, so the path comes first.
    player->setPath(track);
    // Dot 0 is a real starting place, hence the test against 0 and a default of -1.
    if (walk.dot >= 0) player->setPositionAtPathPoint(walk.dot);
    if (walk.step >= 0) player->setPathStep(walk.step);
    if (walk.stepIndex >= 0) player->setPathStepIndex(walk.stepIndex);
    player->setRotation(walk.rotation);
    player->setSpeedScale(walk.speed);
    player->setRotationScale(walk.rotationScale);
    if (walk.autoRotate) player->setAutoRotate(*walk.autoRotate);
    if (walk.cycleRound) player->setPathCycleRound(*walk.cycleRound);
    if (walk.stepUp) player->setPathStepUp(*walk.stepUp);
    if (walk.stepDown) player->setPathStepDown(*walk.stepDown);
    if (walk.instantJump) player->setInstantJumpOnPathEnd(*walk.instantJump);
    if (walk.rotationReverse) player->setRotationReverse(*walk.rotationReverse);
    if (walk.tailOnOwnPath) player->setTailPath(track);
    // Here 0 itself means unset, unlike the dot and step fields above.
    if (walk.tailLightTimeScale > 0) player->setTailLightTimeScale(walk.tailLightTimeScale);
    if (walk.tailOnlyForMyPath) player->setTailOnlyForMyPath(true);
    player->setActive(walk.active);
    // Registered last, so the level receives a player that is already on its path and fully set.
    level.addPlayer(player);
    return player.get();
}

std::vector<Player*> walkers(Level0& level, Path* track, std::initializer_list<Walk> walks, engine::Node* parent) {
    std::vector<Player*> out;
    // A failed player goes in as null, so entry i always answers to walk i.
    for (const Walk& w : walks) out.push_back(walker(level, track, w, parent));
    return out;
}

Path* circleWithPlayers(Level0& level, float diameter, engine::Vec2 at, std::initializer_list<Walk> walks) {
    Path* circle = circleAt(level, diameter, at);
    // The level is named as parent because walker would otherwise hang the players on the circle,
    // where they would share its transforms.
    if (circle) walkers(level, circle, walks, &level);
    return circle;
}

Aim* aimAt(Level0& level, float radius, engine::Vec2 at, engine::Node* parent) {
    auto aim = Aim::createWithRadius(radius);
    if (!aim) return nullptr;
    aim->setPosition(at);
    parentOr(level, parent)->addChild(aim);
    level.addAim(aim);
    return aim.get();
}

std::vector<Aim*> aimRow(Level0& level, float radius, std::initializer_list<engine::Vec2> at, engine::Node* parent) {
    std::vector<Aim*> out;
    for (const engine::Vec2& p : at) out.push_back(aimAt(level, radius, p, parent));
    return out;
}

engine::Sprite* carrier(Level0& level, engine::Size size, engine::Vec2 at, engine::Node* parent) {
    auto node = engine::Sprite::create();
    if (!node) return nullptr;
    node->setContentSize(size);
    node->setOpacity(0);
    node->setPosition(at);
    parentOr(level, parent)->addChild(node);
    return node.get();
}

// With the previous part at y 50 and 40 high, a new part 20 high and below and above both 0.5, the
// new y is 50 + 20 + 10 = 80.
std::vector<Path*> stacked(Level0& level, float scale, engine::Vec2 bottom, std::initializer_list<Part> parts,
                           engine::Node* parent) {
    std::vector<Path*> out;
    engine::Vec2 at = bottom;
    const Path* previous = nullptr;
    for (const Part& part : parts) {
        auto path = Path::createPath(PathParser::getInstance()->pathData(part.shape), scale, false);
        // A part that fails is left out and previous stays as it was, so the next part stands on
        // the last one placed. The result is then shorter than parts and later indexes move down.
        if (!path) continue;
        if (previous) {
            const engine::Size below = previous->getContentSize();
            at = previous->getPosition() + engine::Vec2(part.dx * below.width,
                                                        part.below * below.height +
                                                            part.above * path->getContentSize().height);
        }
        Path* placed = place(level, path, at, 0, parent);
        if (part.z != 0) placed->setLocalZOrder(part.z);
        out.push_back(placed);
        previous = placed;
    }
    return out;
}

void forever(engine::Node* node, const std::vector<engine::Ref<engine::FiniteTimeAction>>& actions) {
    if (node && !actions.empty()) node->runAction(engine::RepeatForever::create(engine::Sequence::create(actions)));
}

void forever(engine::Node* node, std::initializer_list<engine::Ref<engine::FiniteTimeAction>> actions) {
    // Copying into a vector picks the other overload, which makes the checks for a null node and
    // an empty list.
    forever(node, std::vector(actions));
}

void spinForever(engine::Node* node, std::initializer_list<std::pair<float, float>> byAngleInSeconds) {
    std::vector<engine::Ref<engine::FiniteTimeAction>> turns;
    // The pairs hold the angle first, while RotateBy takes the duration first. The pairs {30, 2}
    // and {-30, 2} sway a node and bring it back every 4 seconds.
    for (const auto& [angle, seconds] : byAngleInSeconds) turns.emplace_back(engine::RotateBy::create(seconds, angle));
    forever(node, turns);
}

} // namespace game::recipe
