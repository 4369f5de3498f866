#pragma once
// A dotted track: a straight line, a circle or a named shape. The node itself is an
// invisible sprite sized to the track; only its dots are seen. Players walk it, passing
// players light its dots, and a shape track can morph into other shapes.
#include <vector>

#include "engine/scene/Sprite.h"
#include "game/gameplay/PathData.h"

namespace game {

namespace PATH {
enum TYPE { NONE = -1, LINE = 1, CIRCLE = 2, SHAPE = 3 };
} // namespace PATH

class Path : public engine::Sprite {
public:
    using PathDataList = std::vector<engine::Ref<PathData>>;

    static engine::Ref<Path> createCircle(float diameter);
    static engine::Ref<Path> createLine(float length, float angle);
    static engine::Ref<Path> createPath(PathData* data);
    static engine::Ref<Path> createPath(PathData* data, float scale, bool keepAspect);
    // Never reduced on squarer screens.
    static engine::Ref<Path> createPathNoAspect(PathData* data, float scale);
    // Laid from the first shape and already morphing towards the second.
    static engine::Ref<Path> createPath(const PathDataList& shapes, float speed, float scale);

    std::string getClassName() const override { return "Path"; }

    static constexpr engine::Color3B kPointColor{112, 91, 68};
    static constexpr const char* kDotPicture = "path/path_dot_1.png";

    virtual float getPathScale() const { return pathScale_; }
    virtual void setPathScale(float s) { pathScale_ = s; }
    virtual PATH::TYPE getType() const { return type_; }
    virtual void setType(PATH::TYPE t) { type_ = t; }
    virtual std::vector<engine::Ref<engine::Sprite>> getDots() const { return dots_; }
    virtual void setDots(const std::vector<engine::Ref<engine::Sprite>>& dots) { dots_ = dots; }
    virtual PathData* getPathData() const { return pathData_; }
    virtual void setPathData(PathData* d) { pathData_ = d; }
    virtual PathData* getPathData2() const { return pathData2_; }
    virtual void setPathData2(PathData* d) { pathData2_ = d; }
    virtual std::vector<engine::Vec2> getPoints() const { return points_; }
    virtual void setPoints(const std::vector<engine::Vec2>& p) { points_ = p; }
    virtual float getTransformSpeed() const { return transformSpeed_; }
    virtual void setTransformSpeed(float s) { transformSpeed_ = s; }
    virtual PathDataList getTransformPathVect() const { return transformPathVect_; }
    virtual void setTransformPathVect(const PathDataList& v) { transformPathVect_ = v; }
    virtual bool getTransformPathIsLooping() const { return transformPathIsLooping_; }
    virtual void setTransformPathIsLooping(bool l) { transformPathIsLooping_ = l; }
    virtual std::vector<engine::Vec2> getStaticPoints() const { return staticPoints_; }
    virtual void setStaticPoints(const std::vector<engine::Vec2>& p) { staticPoints_ = p; }
    virtual engine::Color3B getPointColor() const { return pointColor_; }
    virtual void setPointColor(const engine::Color3B& c) { pointColor_ = c; }

    // Read without copying, for the per-frame loops.
    const std::vector<engine::Ref<engine::Sprite>>& dots() const { return dots_; }
    const std::vector<engine::Vec2>& points() const { return points_; }

    // Both from the visible width at the moment of asking.
    static float getDistanceBetweenDots();
    static float getDotWidth();

    // Circle: percent of a turn, world coordinates. Line: percent of the length, the line's
    // own coordinates. Shape: a dot number, world coordinates. Otherwise (0, 0).
    engine::Vec2 getPointByPathStep(float step) const;

    void setPointsColor(const engine::Color3B& c);
    void setPointsVisible(bool visible);
    // Dots are either shown or hidden: any value but 0 shows them fully.
    void setPointsOpacity(float value);
    void setTransformToPath(PathData* target);
    void configure();

    void update(float dt) override;

protected:
    Path() = default;

private:
    static engine::Ref<Path> make(PATH::TYPE type, const engine::Rect& rect);
    engine::Sprite* addDot(const engine::Vec2& at);
    void layCircle();
    void layLine();
    void layShape();

    float pathScale_ = 1.0f;
    PATH::TYPE type_ = PATH::NONE;
    std::vector<engine::Ref<engine::Sprite>> dots_;
    engine::Ref<PathData> pathData_;
    engine::Ref<PathData> pathData2_;
    std::vector<engine::Vec2> points_;
    float transformSpeed_ = 0.5f;
    PathDataList transformPathVect_;
    bool transformPathIsLooping_ = false;
    std::vector<engine::Vec2> staticPoints_;
    engine::Color3B pointColor_ = kPointColor;
};

} // namespace game
