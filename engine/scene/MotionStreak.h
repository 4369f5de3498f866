#pragma once
// A fading trail behind a moving node: each frame the streak's position (in its parent's
// space) adds a point when it has moved at least minSeg; points fade out over fadeTime.
#include <string>
#include <vector>

#include "engine/scene/Node.h"
#include "engine/render/Texture.h"

namespace engine {

class MotionStreak : public Node {
public:
    static Ref<MotionStreak> create(float fadeTime, float minSeg, float strokeWidth, const Color3B& color,
                                    const std::string& textureFile);
    static Ref<MotionStreak> create(float fadeTime, float minSeg, float strokeWidth, const Color3B& color,
                                    Texture* texture);
    std::string getClassName() const override { return "MotionStreak"; }

    void reset(); // drops every point
    size_t getPointCount() const { return points_.size(); }
    float getFadeTime() const { return fadeTime_; }
    float getMinSeg() const { return minSeg_; }
    float getStrokeWidth() const { return stroke_; }
    void setStrokeWidth(float w) { stroke_ = w; }
    void setFadeTime(float t) { fadeTime_ = t; }
    Texture* getTexture() const { return texture_; }

    void update(float dt) override;
    void draw(Renderer& renderer, const AffineTransform& nodeToWorld) override;
    void onEnter() override;

protected:
    MotionStreak() = default;
    bool initStreak(float fadeTime, float minSeg, float strokeWidth, const Color3B& color, Texture* texture);

private:
    struct Point { Vec2 pos; float age; };
    std::vector<Point> points_;
    float fadeTime_ = 0, minSeg_ = 0, stroke_ = 0;
    Ref<Texture> texture_;
};

} // namespace engine
