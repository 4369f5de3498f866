#include "desktop/solver/TestLevels.h"

#include "game/frame/GameDirector.h"
#include "game/gameplay/Aim.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Path.h"
#include "game/gameplay/Player.h"
#include "game/play/GameScene.h"

namespace solver {

namespace {
// One armed drop circling the middle of the screen and one target. On "test:circle" the
// target sits to the right of the circle, where a shot meets it once the drop has come
// round; on "test:unreachable" it sits off the screen, where every shot is gone before it
// could arrive.
engine::Ref<game::Level> circleLevel(bool reachable) {
    auto level = game::Level::create();
    if (!level) return nullptr;
    level->configure();
    const float w = level->getContentSize().width, h = level->getContentSize().height;

    auto circle = game::Path::createCircle(0.4f * h);
    circle->setPosition({0.5f * w, 0.5f * h});
    level->addChild(circle);
    level->addPath(circle);

    auto player = game::Player::createWithSize(level->getPlayerSize());
    player->setPath(circle);
    player->setActive(true);
    level->addChild(player);
    level->addPlayer(player);

    auto aim = game::Aim::createWithRadius(0.15f * h);
    aim->setPosition(reachable ? engine::Vec2(0.85f * w, 0.5f * h) : engine::Vec2(-0.5f * w, -0.5f * h));
    level->addChild(aim);
    level->addAim(aim);
    return level;
}
} // namespace

bool isTestLevel(const std::string& name) { return name == "test:circle" || name == "test:unreachable"; }

bool openTestLevel(const std::string& name) {
    if (!isTestLevel(name)) return false;
    game::GameScene* scene = game::GameDirector::getInstance()->getGameScene();
    if (!scene) return false;
    auto level = circleLevel(name == "test:circle");
    if (!level) return false;
    if (game::Level* old = scene->getLevel()) old->removeFromParent();
    level->setLevelDelegate(scene);
    scene->assignLevel(level);
    return true;
}

} // namespace solver
