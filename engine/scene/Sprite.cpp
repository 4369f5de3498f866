/*
 * Turns a texture and a rectangle in points into one quad for the renderer. The factories and
 * setTexture() lead to setTextureRect(), which keeps the node's content size equal to the
 * rectangle; draw() then sends a box of that size with the coordinates from uvRect(). The scale
 * factor is stored along with the texture, so that points convert back to pixels by the factor in
 * force when it was set.
 */
#include "engine/scene/Sprite.h"

#include "engine/core/Director.h"
#include "engine/core/TextureCache.h"
#include "engine/render/Renderer.h"

namespace engine {

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Ref<Sprite> Sprite::create() {
    Ref<Sprite> s(new Sprite());
    return s->initWithTexture(nullptr, Rect::ZERO) ? s : Ref<Sprite>();
}

Ref<Sprite> Sprite::create(const std::string& file) {
    return createWithTexture(Director::getInstance()->getTextureCache()->addImage(file));
}

Ref<Sprite> Sprite::createWithTexture(Texture* texture) {
    Ref<Sprite> s(new Sprite());
    Rect rect;
    if (texture) {
        const float f = Director::getInstance()->getContentScaleFactor();
        rect = Rect(0, 0, static_cast<float>(texture->getPixelsWide()) / f,
                    static_cast<float>(texture->getPixelsHigh()) / f);
    }
    return s->initWithTexture(texture, rect) ? s : Ref<Sprite>();
}

Ref<Sprite> Sprite::createWithTexture(Texture* texture, const Rect& rectInPoints) {
    Ref<Sprite> s(new Sprite());
    return s->initWithTexture(texture, rectInPoints) ? s : Ref<Sprite>();
}

bool Sprite::initWithTexture(Texture* texture, const Rect& rectInPoints) {
    // Not the virtual init(): a subclass's init() may itself call this.
    if (!Node::init()) return false;
    texture_ = texture;
    scale_ = Director::getInstance()->getContentScaleFactor();
    setTextureRect(rectInPoints);
    return true;
}

void Sprite::setTexture(Texture* texture) {
    texture_ = texture;
    // A null texture leaves the rectangle and content size alone, so the sprite goes on drawing a
    // plain box of the same size.
    if (!texture) return;
    scale_ = Director::getInstance()->getContentScaleFactor();
    setTextureRect(Rect(0, 0, static_cast<float>(texture->getPixelsWide()) / scale_,
                        static_cast<float>(texture->getPixelsHigh()) / scale_));
}

void Sprite::setTexture(const std::string& file) {
    setTexture(Director::getInstance()->getTextureCache()->addImage(file));
}

void Sprite::setTextureRect(const Rect& rectInPoints) {
    rect_ = rectInPoints;
    setContentSize(rectInPoints.size);
}

Rect Sprite::uvRect() const {
    Rect uv(0, 0, 1, 1);
    if (texture_ && texture_->getPixelsWide() > 0 && texture_->getPixelsHigh() > 0) {
        // Points times the scale factor give pixels, and pixels over the texture's width give 0 to
        // 1: with factor 2 and a texture 200 pixels wide, sx is 0.01 and x = 25 points becomes
        // 0.25.
        const float sx = scale_ / static_cast<float>(texture_->getPixelsWide());
        const float sy = scale_ / static_cast<float>(texture_->getPixelsHigh());
        uv = Rect(rect_.origin.x * sx, rect_.origin.y * sy, rect_.size.width * sx, rect_.size.height * sy);
    }
    if (flippedX_) {
        // Starting at the far edge with a negative width mirrors the same region: origin 0.25 and
        // width 0.5 become 0.75 and -0.5.
        uv.origin.x += uv.size.width;
        uv.size.width = -uv.size.width;
    }
    if (flippedY_) {
        uv.origin.y += uv.size.height;
        uv.size.height = -uv.size.height;
    }
    return uv;
}

void Sprite::draw(Renderer& renderer, const AffineTransform& nodeToWorld) {
    const Size& cs = getContentSize();
    renderer.addRect(Rect(0, 0, cs.width, cs.height), nodeToWorld, texture_, uvRect(), Color4B(getColor(), getOpacity()),
                     blend_);
}

} // namespace engine
