/*
 * Builds the loading scene: a layer with an opaque ground and a centred, tinted logo, whose timed
 * sequence is started from init, so no later call is needed to set it going.
 */
#include "game/frame/Loading.h"

#include "engine/actions/ActionInterval.h"

namespace game {

engine::Ref<Loading> Loading::create() {
    engine::Ref<Loading> layer(new Loading());
    return layer->init() ? layer : nullptr;
}

engine::Ref<engine::Scene> Loading::createScene() {
    auto scene = engine::Scene::create();
    if (auto layer = create()) scene->addChild(layer, 0, kTag);
    return scene;
}

bool Loading::init() {
    if (!VellLayer::init()) return false;
    // The first call creates the ground, so it is added before the logo.
    VellLayer::getBackground()->setOpacity(255);

    auto logo = engine::Sprite::create("MainMenu/logo.png");
    logo->setColor(engine::Color3B(211, 191, 160));
    logo->setScale(0.675f);
    const engine::Size size = getContentSize();
    logo->setPosition(size.width / 2, size.height / 2);
    addChild(logo);
    setLogo(logo);
    // The steps run one after another, 3 + 0.33 + 1 = 4.33 seconds in all.
    logo->runAction(engine::Sequence::create(engine::DelayTime::create(3.0f),
                                             engine::TintTo::create(0.33f, 255, 255, 255),
                                             engine::FadeTo::create(1.0f, 0)));
    return true;
}

} // namespace game
