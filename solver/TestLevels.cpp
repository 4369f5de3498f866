#include "solver/TestLevels.h"

#include <unistd.h>

#include <memory>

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

// "test:stuck": the circle, whose game stops answering half a second into play, as a branch
// caught in an endless loop would; only the solver's own time limit can end it.
engine::Ref<game::Level> stuckLevel() {
    auto level = circleLevel(true);
    if (!level) return nullptr;
    auto frames = std::make_shared<int>(0);
    level->schedule(
        [frames](float) {
            if (++*frames < 30) return;
            for (;;) ::pause();
        },
        "stuck");
    return level;
}

// "test:slow": the unreachable circle on a machine so slow that each frame takes 5 ms, so
// that the search meets its time bound before it has tried every frame.
engine::Ref<game::Level> slowLevel() {
    auto level = circleLevel(false);
    if (!level) return nullptr;
    level->schedule([](float) { ::usleep(5000); }, "slow");
    return level;
}
} // namespace

bool isTestLevel(const std::string& name) {
    return name == "test:circle" || name == "test:unreachable" || name == "test:stuck" || name == "test:slow";
}

bool openTestLevel(const std::string& name) {
    if (!isTestLevel(name)) return false;
    game::GameScene* scene = game::GameDirector::getInstance()->getGameScene();
    if (!scene) return false;
    auto level = name == "test:stuck"  ? stuckLevel()
                 : name == "test:slow" ? slowLevel()
                                       : circleLevel(name == "test:circle");
    if (!level) return false;
    if (game::Level* old = scene->getLevel()) old->removeFromParent();
    level->setLevelDelegate(scene);
    scene->assignLevel(level);
    return true;
}

} // namespace solver
