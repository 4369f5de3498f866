#pragma once
// A layer spans the visible screen from the origin; it turns and scales about its centre.
#include "engine/scene/Node.h"

namespace engine {

class Layer : public Node {
public:
    static Ref<Layer> create();
    std::string getClassName() const override { return "Layer"; }

protected:
    Layer();
    bool init() override;
};

// A layer filled with one colour (its own colour and opacity).
class LayerColor : public Layer {
public:
    static Ref<LayerColor> create(const Color4B& color);
    static Ref<LayerColor> create(const Color4B& color, float width, float height);
    std::string getClassName() const override { return "LayerColor"; }
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    LayerColor() = default;
};

} // namespace engine
