/*
 * Provides a node sized to the visible area, and a variant that fills its rectangle with one
 * colour. The fill is read from the node's colour and opacity at each draw, so changing them needs
 * no rebuild.
 */
#include "engine/scene/Layer.h"

#include "engine/core/Director.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Sprite.h"

namespace engine {

Layer::Layer() = default;

Ref<Layer> Layer::create() { return initOrNull(new Layer()); }

bool Layer::init() {
    setContentSize(Director::getInstance()->getVisibleSize());
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // The position then places the layer's origin; without this flag a layer at (0, 0) would have
    // its centre there.
    setIgnoreAnchorPointForPosition(true);
    return true;
}

Ref<LayerColor> LayerColor::create(const Color4B& color) {
    Ref<LayerColor> l = initOrNull(new LayerColor());
    if (l) {
        l->setColor(Color3B(color.r, color.g, color.b));
        l->setOpacity(color.a);
    }
    return l;
}

Ref<LayerColor> LayerColor::create(const Color4B& color, float width, float height) {
    Ref<LayerColor> l = create(color);
    if (l) l->setContentSize(Size(width, height));
    return l;
}

void LayerColor::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    const Size& s = getContentSize();
    renderer.addRect(Rect(0, 0, s.width, s.height), nodeToWorld, nullptr, Rect(0, 0, 1, 1),
                     Color4B(getColor(), getOpacity()), BlendMode::Alpha);
}

} // namespace engine
