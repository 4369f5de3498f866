#include "game/levels/snake/LevelSnake.h"

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "game/levels/SpecialLevels.h"
#include "game/levels/snake/SnakeLayer.h"

namespace game {

using engine::Vec2;

namespace {
constexpr engine::Color3B kSnakeGreen{133, 190, 39};
constexpr float kCircleDiameter = 0.25f; // of the frame's height
constexpr float kAimSize = 0.085f;       // of the frame's height
constexpr int kDrops = 4;
constexpr float kDropSpeed = 1.75f;
// One elastic turn of the drops' circle.
constexpr float kTurnSeconds = 2.0f;
constexpr float kTurnPeriod = 2.0f;
// The links that carry the targets (heads and tails) and the two on each side of the body
// that are hidden, leaving a gap between a target and the visible snake.
constexpr int kTargetLinks[] = {0, SnakeLayer::kParts - 1};
constexpr int kHiddenLinks[] = {1, SnakeLayer::kParts - 2, 2, SnakeLayer::kParts - 3};

engine::Ref<SnakeLayer> addSnake(Level& level, float rotation) {
    auto snake = SnakeLayer::create();
    level.addChild(snake);
    snake->setRotation(rotation);
    snake->setColor(kSnakeGreen);
    snake->config();
    return snake;
}
} // namespace

engine::Ref<LevelSnake> LevelSnake::create() {
    engine::Ref<LevelSnake> level(new LevelSnake());
    if (!level->init()) return nullptr;
    level->configure();
    return level;
}

bool LevelSnake::init() { return Level::init(); }

void LevelSnake::configure() {
    Level::configure();
    engine::Sprite* frame = getStageFrame();
    frame->setOpacity(0);
    const engine::Size f = frame->getContentSize();

    // The second snake's loop is the first's turned half a turn: it enters from the right.
    const engine::Ref<SnakeLayer> snakes[] = {addSnake(*this, 0), addSnake(*this, 180)};

    auto carrier = engine::Sprite::create();
    carrier->setPosition(Vec2(0.5f * f.width, 0.5f * f.height));
    frame->addChild(carrier);
    auto circle = Path::createCircle(kCircleDiameter * f.height);
    carrier->addChild(circle);
    addPath(circle);

    for (int k = 0; k < kDrops; ++k) {
        auto drop = Player::createWithSize(getPlayerSize());
        drop->setAutoRotate(true);
        drop->setPathCycleRound(false);
        drop->setRotationScale(1.0f);
        drop->setActive(k == 0);
        drop->setSpeedScale(kDropSpeed);
        circle->addChild(drop);
        drop->setPath(circle);
        drop->setPathStep(25.0f * static_cast<float>(k));
        drop->setRotation(180.0f + 70.0f * static_cast<float>(k));
        addPlayer(drop);
    }

    carrier->runAction(engine::RepeatForever::create(
        engine::EaseElasticInOut::create(engine::RotateBy::create(kTurnSeconds, 360), kTurnPeriod)));

    // Heads first, then tails, snake by snake: A head, A tail, B head, B tail.
    for (const auto& snake : snakes) {
        const auto parts = snake->getParts();
        for (int i : kTargetLinks) {
            SnakePart* part = parts[static_cast<size_t>(i)].get();
            part->getDot()->setOpacity(0);
            auto aim = Aim::createWithRadius(kAimSize * f.height);
            part->addChild(aim);
            addAim(aim);
        }
    }
    for (const auto& snake : snakes) {
        const auto parts = snake->getParts();
        for (int i : kHiddenLinks) parts[static_cast<size_t>(i)]->getDot()->setOpacity(0);
    }
}

engine::Ref<Level> createSnakeLevel() { return LevelSnake::create(); }

} // namespace game
