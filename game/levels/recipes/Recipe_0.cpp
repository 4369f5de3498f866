// The tap lesson: one drop slides down a vertical line to face the target; only when it has
// arrived may a tap launch it, and the hint "tap to hit" shows until it does.
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/LessonLabel.h"
#include "game/levels/recipes/Recipes.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

void recipe0(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;

    auto aim = Aim::createWithRadius(0.2f * h);
    aim->setPosition({0.66f * w, 0.5f * h});
    level.addChild(aim);
    level.addAim(aim);

    auto line = Path::createLine(0.5f * h, 0);
    line->setPosition({0.3f * w, 0.5f * h});
    line->setRotation(90);
    level.addChild(line);
    level.addPath(line);

    engine::Label* label = addLessonLabel(level, QxLanguage::getValue(KEY_TAP_TO_HIT), {0.5f * w, 0.2f * h});

    auto player = Player::createWithSize(level.getPlayerSize());
    line->addChild(player);
    player->setAutoRotate(false);
    player->setActive(true);
    player->setIsActive(true);
    player->setCanHitAim(false);
    player->setPath(line);
    player->setIsMovingInUpdate(false);
    level.addPlayer(player);

    level.launchCallback = [label](Player*) {
        if (!label) return;
        label->stopAllActions();
        label->runAction(engine::FadeTo::create(0.3f, 0));
    };

    Player* slider = player.get();
    const engine::Vec2 middle(line->getContentSize().width * 0.5f, player->getPositionY());
    auto arrived = engine::CallFunc::create([slider, label] {
        slider->setCanHitAim(true);
        if (label) label->runAction(engine::FadeTo::create(1.4f, 255));
    });
    player->runAction(engine::Sequence::create(engine::MoveTo::create(2.0f, middle), arrived));
}

} // namespace game
