// The circle: one drop walking a circle, to be launched when it faces the target.
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"

namespace game {

void recipe1(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;

    auto aim = Aim::createWithRadius(0.2f * h);
    aim->setPosition({0.7f * w, 0.5f * h});
    level.addChild(aim);
    level.addAim(aim);

    auto circle = Path::createCircle(0.24f * w);
    circle->setPosition({0.3f * w, 0.5f * h});
    level.addChild(circle);
    level.addPath(circle);

    auto player = Player::createWithSize(level.getPlayerSize());
    level.addChild(player);
    player->setPathStep(95);
    player->setAutoRotate(true);
    player->setSpeedScale(0.85f);
    player->setRotation(90);
    player->setActive(true);
    player->setPath(circle);
    level.addPlayer(player);
}

} // namespace game
