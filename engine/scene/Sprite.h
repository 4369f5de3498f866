#pragma once
// A textured quad, or an untextured white rectangle when it has no texture. Its content
// size is the texture rectangle's size in points (pixels ÷ content scale factor).
#include <string>

#include "engine/scene/Node.h"
#include "engine/render/Texture.h"

namespace engine {

enum class BlendMode { Alpha, Additive };

class Sprite : public Node {
public:
    static Ref<Sprite> create(); // no texture: draws its content rectangle in its colour
    // A picture by file name, found through FileUtils' search paths and the texture cache.
    // A missing picture becomes a visible placeholder (and is logged once); never null.
    static Ref<Sprite> create(const std::string& file);
    static Ref<Sprite> createWithTexture(Texture* texture);
    static Ref<Sprite> createWithTexture(Texture* texture, const Rect& rectInPoints);
    std::string getClassName() const override { return "Sprite"; }

    void setTexture(Texture* texture); // resets the rectangle to the whole texture
    void setTexture(const std::string& file);
    Texture* getTexture() const { return texture_; }
    // In points; for an untextured sprite this sets the content size.
    void setTextureRect(const Rect& rectInPoints);
    const Rect& getTextureRect() const { return rect_; }
    void setFlippedX(bool f) { flippedX_ = f; }
    bool isFlippedX() const { return flippedX_; }
    void setFlippedY(bool f) { flippedY_ = f; }
    bool isFlippedY() const { return flippedY_; }
    void setBlendMode(BlendMode m) { blend_ = m; }
    BlendMode getBlendMode() const { return blend_; }

    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;

protected:
    Sprite();
    bool initWithTexture(Texture* texture, const Rect& rectInPoints);
    // The texture rectangle in texture coordinates, flips applied.
    Rect uvRect() const;

private:
    Ref<Texture> texture_;
    Rect rect_;
    float scale_ = 1; // content scale factor when the texture was set
    bool flippedX_ = false, flippedY_ = false;
    BlendMode blend_ = BlendMode::Alpha;
};

} // namespace engine
