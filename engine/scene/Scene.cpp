/*
 * Builds a root node whose size is the director's visible size, read once when the scene is
 * created.
 */
#include "engine/scene/Scene.h"

#include "engine/core/Director.h"

namespace engine {

Scene::Scene() = default;

Ref<Scene> Scene::create() { return initOrNull(new Scene()); }

bool Scene::init() {
    setContentSize(Director::getInstance()->getVisibleSize());
    setAnchorPoint(Vec2(0.5f, 0.5f));
    setIgnoreAnchorPointForPosition(true);
    return true;
}

} // namespace engine
