/*
 * Creates sprites in two steps, construction then init, and returns null when init fails.
 */
#include "game/toolkit/QxSprite.h"

namespace game {

engine::Ref<QxSprite> QxSprite::create() {
    engine::Ref<QxSprite> sprite(new QxSprite());
    return sprite->init() ? sprite : nullptr;
}

engine::Ref<QxSprite> QxSprite::create(const std::string& file) {
    auto sprite = create();
    // Loads the texture only after init succeeded.
    if (sprite) sprite->setTexture(file);
    return sprite;
}

bool QxSprite::init() { return engine::Sprite::init(); }

} // namespace game
