#pragma once
// Shows its children only where its stencil node draws (alpha above the threshold), or only
// where it does not when inverted. A backend that cannot mask by alpha clips by the
// stencil's bounding rectangle in world space.
#include "engine/scene/Node.h"

namespace engine {

class ClippingNode : public Node {
public:
    static Ref<ClippingNode> create();
    static Ref<ClippingNode> create(Node* stencil);
    std::string getClassName() const override { return "ClippingNode"; }

    void setStencil(Node* stencil);
    Node* getStencil() const { return stencil_; }
    void setAlphaThreshold(float t) { alphaThreshold_ = t; }
    float getAlphaThreshold() const { return alphaThreshold_; }
    void setInverted(bool inv) { inverted_ = inv; }
    bool isInverted() const { return inverted_; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void visit(Renderer& renderer, const AffineTransform& parentToWorld, bool parentDirty) override;

protected:
    ClippingNode() = default;

private:
    Ref<Node> stencil_;
    float alphaThreshold_ = 1.0f;
    bool inverted_ = false;
};

} // namespace engine
