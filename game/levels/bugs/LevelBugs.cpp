/*
 * Builds a level whose targets ride on one moving sprite, and starts and stops that sprite by
 * counting the drops left. create() runs init() and then configure(), which hangs the beetle and
 * the line in the stage frame, so their places are fractions of the frame's size. The targets are
 * children of the beetle and the drops are children of the line. After setup, control passes to
 * the hit callback.
 */
#include "game/levels/bugs/LevelBugs.h"

#include "game/levels/SpecialLevels.h"
#include "game/levels/bugs/LevelBug.h"

namespace game {

using engine::Vec2;

namespace {
constexpr float kBeetleBox = 0.6f; // of the frame, each way
constexpr float kBeetleScale = 0.75f;
constexpr Vec2 kBeetleStart{0.33f, 0.5f};
// The crawl, in fractions of the frame.
constexpr Vec2 kWaypoints[] = {{0.2f, 0.2f}, {0.7f, 0.8f}, {0.2f, 0.35f}, {0.3f, 0.9f},
                               {0.8f, 0.2f}, {0.1f, 0.2f}, {0.5f, 0.5f}};
// The stacked targets: concentric rings, each a step smaller, of the beetle's width.
constexpr int kTargets = 5;
constexpr float kTargetSize = 0.125f;
constexpr float kTargetStep = 0.01f;
constexpr int kDrops = 5;
constexpr float kLineLength = 0.8f; // of the frame's height
constexpr Vec2 kLineAt{0.9f, 0.5f};
constexpr const char* kCrawlKey = "updateBug";
} // namespace

// Unlike the other levels here, create() also configures, so callers get a finished level and must
// not call configure() again. Null if init() fails.
engine::Ref<LevelBugs> LevelBugs::create() {
    engine::Ref<LevelBugs> level(new LevelBugs());
    if (!level->init()) return nullptr;
    level->configure();
    return level;
}

bool LevelBugs::init() { return Level::init(); }

void LevelBugs::configure() {
    Level::configure();
    engine::Sprite* frame = getStageFrame();
    frame->setOpacity(0);
    const engine::Size f = frame->getContentSize();

    auto bug = LevelBug::create();
    bug->setTextureRect(engine::Rect(0, 0, kBeetleBox * f.width, kBeetleBox * f.height));
    bug->configure();
    frame->addChild(bug);
    bug->setRotation(0);
    bug->setScale(kBeetleScale);

    // Fractions become frame coordinates, the space the beetle moves in as the frame's child: in a
    // 1000 by 600 frame the first waypoint is (200, 120).
    std::vector<Vec2> waypoints;
    for (const Vec2& w : kWaypoints) waypoints.emplace_back(w.x * f.width, w.y * f.height);
    bug->setWaypoints(waypoints);

    // Read after setScale(), so the width includes the scale. With b = 400 the five radii are 50,
    // 46, 42, 38 and 34. The centre comes from the unscaled content size, because children are
    // placed in the beetle's own coordinates.
    const float b = bug->getBoundingBox().size.width;
    const engine::Size box = bug->getContentSize();
    for (int k = 0; k < kTargets; ++k) {
        auto aim = Aim::createWithRadius(kTargetSize * b - kTargetStep * static_cast<float>(k) * b);
        aim->setPosition(Vec2(0.5f * box.width, 0.5f * box.height));
        bug->addChild(aim);
        addAim(aim);
    }

    bug->animate(false);
    bug->setPosition(Vec2(kBeetleStart.x * f.width, kBeetleStart.y * f.height));

    auto line = Path::createLine(kLineLength * f.height, 90);
    line->setPosition(Vec2(kLineAt.x * f.width, kLineAt.y * f.height));
    frame->addChild(line);
    addPath(line);

    for (int k = 0; k < kDrops; ++k) {
        auto drop = Player::createWithSize(getPlayerSize());
        line->addChild(drop);
        drop->setPath(line);
        drop->setAutoRotate(true);
        drop->setPathStepUp(true);
        drop->setActive(k == 0);
        // The drops wait at steps 0, 20, 40, 60 and 80, and the one at 0 starts active.
        drop->setPathStep(20.0f * static_cast<float>(k));
        // Pointing left, at the beetle.
        drop->setAutoRotate(false);
        drop->setRotation(180);
        addPlayer(drop);
    }

    // The first hit wakes the beetle, the last one stops it.
    LevelBug* beetle = bug.get();
    // The counts expect the spent drop to be off the list already: the first hit leaves 4 and
    // starts the crawl, 3 to 1 change nothing, 0 stops it. A change to kDrops carries over by
    // itself.
    hitTargetCallback = [this, beetle](Aim*, Player*) {
        const size_t left = getPlayers().size();
        if (left == kDrops - 1) {
            beetle->animate(true);
            beetle->schedule([beetle](float dt) { beetle->updateBug(dt); }, kCrawlKey);
        } else if (left == 0) {
            beetle->animate(false);
            beetle->setStopping(true);
        }
    };

    for (Path* shape : bug->getShapes()) addPath(shape);
}

engine::Ref<Level> createBugsLevel() { return LevelBugs::create(); }

} // namespace game
