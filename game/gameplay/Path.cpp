/*
 * Builds dotted tracks and answers where a walker stands on them. Each factory makes a sprite
 * without a texture, sized to the track, fills in what the layout reads and then calls
 * configure(), which lays the dots as children according to the type. Lines and shapes also record
 * their dot positions in points_, index for index with dots_; circles do not. A morph pulls
 * points_ towards staticPoints_ in update() and copies the result to the dots, so the layout has
 * to run before the first update.
 */
#include "game/gameplay/Path.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/Math.h"
#include "engine/core/Director.h"
#include "game/access/Contrast.h"
#include "game/frame/SpaceDirector.h"

namespace game {

using engine::Rect;
using engine::Ref;
using engine::Sprite;
using engine::Vec2;

namespace {
constexpr float kSquareScreenReduction = 0.75f;

bool squareScreen() { return SpaceDirector::getInstance()->isAspectRatio4to3(); }
engine::Size visible() { return engine::Director::getInstance()->getVisibleSize(); }
} // namespace

float Path::getDistanceBetweenDots() { return visible().width * 0.015f; }
// A quarter of the spacing, so a dot is followed by a gap three times its width: at a visible
// width of 1000 the dots are 3.75 wide and 15 apart.
float Path::getDotWidth() { return visible().width * 0.015f * 0.25f; }

// Gives null when the sprite cannot be initialised, so each factory checks the result before using
// it.
Ref<Path> Path::make(PATH::TYPE type, const Rect& rect) {
    Ref<Path> path(new Path());
    path->type_ = type;
    if (!path->initWithTexture(nullptr, rect)) return nullptr;
    return path;
}

Ref<Path> Path::createCircle(float diameter) {
    if (squareScreen()) diameter *= kSquareScreenReduction;
    auto path = make(PATH::CIRCLE, Rect(0, 0, diameter, diameter));
    if (!path) return nullptr;
    path->setOpacity(0);
    path->setColor(engine::Color3B::WHITE);
    path->configure();
    return path;
}

Ref<Path> Path::createLine(float length, float angle) {
    if (squareScreen()) length *= kSquareScreenReduction;
    auto path = make(PATH::LINE, Rect(0, 0, length, getDotWidth()));
    if (!path) return nullptr;
    path->setOpacity(0);
    path->setColor(engine::Color3B::WHITE);
    path->configure();
    path->setRotation(angle);
    return path;
}

Ref<Path> Path::createPath(PathData* data) { return createPath(data, 1.0f, false); }

// The reduction applies only when the aspect is not kept and the screen is 4:3: a scale of 1 then
// becomes 0.75, otherwise it passes through unchanged.
Ref<Path> Path::createPath(PathData* data, float scale, bool keepAspect) {
    return createPathNoAspect(data, !keepAspect && squareScreen() ? scale * kSquareScreenReduction : scale);
}

Ref<Path> Path::createPathNoAspect(PathData* data, float scale) {
    const float h = visible().height;
    // A provisional square of the screen's height; layShape() replaces it with the shape's own
    // bounds, and without data it stays.
    auto path = make(PATH::SHAPE, Rect(0, 0, h, h));
    if (!path) return nullptr;
    path->pathScale_ = scale;
    // Scale and data must be set before configure(), because layShape() reads both.
    path->pathData_ = data;
    path->setOpacity(0);
    path->setColor(engine::Color3B::WHITE);
    path->configure();
    return path;
}

Ref<Path> Path::createPath(const PathDataList& shapes, float speed, float scale) {
    if (squareScreen()) scale *= kSquareScreenReduction;
    const float h = visible().height;
    auto path = make(PATH::SHAPE, Rect(0, 0, h, h));
    if (!path) return nullptr;
    path->pathScale_ = scale;
    path->transformSpeed_ = speed;
    path->transformPathVect_ = shapes;
    if (!shapes.empty()) path->pathData_ = shapes[0];
    // Needs pathScale_ already set, since the target points are scaled here, once. With a single
    // shape no morph is started.
    if (shapes.size() > 1) path->setTransformToPath(shapes[1]);
    path->setOpacity(0);
    path->setColor(engine::Color3B::WHITE);
    path->configure();
    return path;
}

Sprite* Path::addDot(const Vec2& at) {
    auto dot = Sprite::create(kDotPicture);
    const float w = dot->getContentSize().width;
    // Scales the picture so that it appears getDotWidth() wide whatever its own size; a picture
    // without width would divide by zero.
    if (w > 0) dot->setScale(getDotWidth() / w);
    dot->setColor(shapeColor(kPointColor));
    addChild(dot);
    dot->setPosition(at);
    dots_.push_back(dot);
    return dot;
}

void Path::configure() {
    switch (type_) {
    case PATH::CIRCLE: layCircle(); break;
    case PATH::LINE: layLine(); break;
    case PATH::SHAPE: layShape(); break;
    default: break;
    }
}

void Path::layCircle() {
    const float d = getContentSize().width;
    const float r = d * 0.5f;
    const int spacing = static_cast<int>(getDistanceBetweenDots());
    if (spacing <= 0) return;
    // Circumference over spacing, rounded down: a diameter of 300 with a spacing of 15 gives 942 /
    // 15, so n is 62. The step below is then 5.8 rounded up to 6 degrees, and the loop stops at
    // 360 after 60 dots.
    const int n = static_cast<int>((d * 2.0f * engine::kPi * 0.5f) / static_cast<float>(spacing));
    if (n <= 0) return; // too small a circle for even one step
    // A whole number of degrees per dot: when that overshoots, the last dots are not laid.
    const int step = static_cast<int>(std::ceil(360.0 / n));
    for (int k = 0; k < n; ++k) {
        const int theta = k * step;
        if (theta >= 360) break;
        const float a = engine::degToRad(static_cast<float>(theta));
        // Sine goes to x and cosine to y, so dot 0 is at the top and the rest follow clockwise, as
        // in getPointByPathStep().
        addDot(Vec2(d * 0.5f + engine::math::sin(a) * r, d * 0.5f + engine::math::cos(a) * r));
    }
}

void Path::layLine() {
    const float length = getContentSize().width;
    const float y = getContentSize().height * 0.5f;
    const int spacing = static_cast<int>(getDistanceBetweenDots());
    if (spacing <= 0) return;
    const int n = static_cast<int>(length / static_cast<float>(spacing));
    // Inclusive, because a dot sits at both ends: length 100 with spacing 15 gives n = 6 and seven
    // dots, from 0 to 90. The node then shrinks to 90.
    for (int k = 0; k <= n; ++k) {
        const Vec2 at(static_cast<float>(k * spacing), y);
        addDot(at);
        points_.push_back(at);
    }
    if (dots_.empty()) return; // a negative length lays nothing
    // The node ends exactly at the last dot.
    const Sprite* last = dots_.back();
    setTextureRect(Rect(0, 0, last->getPositionX(), last->getContentSize().width * last->getScaleX()));
}

namespace {
// Lowest corner of a shape at a scale: the shape is shifted so that it sits on the origin.
Vec2 shapeMinimum(const std::vector<Vec2>& pts, float f) {
    // Without this an empty shape would return the huge starting values as its corner.
    if (pts.empty()) return {};
    Vec2 lo(std::numeric_limits<float>::max(), std::numeric_limits<float>::max());
    for (const Vec2& p : pts) {
        lo.x = std::min(lo.x, f * p.x);
        lo.y = std::min(lo.y, f * p.y);
    }
    return lo;
}
} // namespace

void Path::layShape() {
    if (!pathData_) return;
    const auto& pts = pathData_->points;
    const float f = pathScale_;
    const Vec2 lo = shapeMinimum(pts, f);
    float maxX = 0, maxY = 0;
    for (const Vec2& p : pts) {
        maxX = std::max(maxX, f * p.x);
        maxY = std::max(maxY, f * p.y);
    }
    // A flat shape keeps the square it was made with.
    if (maxX != 0 && maxY != 0) setTextureRect(Rect(0, 0, maxX - lo.x, maxY - lo.y));
    for (const Vec2& p : pts) {
        // Shifted by the scaled minimum: x values from 10 to 40 at scale 2 become 20 to 80, and
        // the dots lie from 0 to 60.
        const Vec2 at(f * p.x - lo.x, f * p.y - lo.y);
        addDot(at);
        points_.push_back(at);
    }
}

Vec2 Path::getPointByPathStep(float step) const {
    switch (type_) {
    case PATH::CIRCLE: {
        const float a = engine::degToRad(step * 360.0f * 0.01f);
        const float r = getContentSize().width * 0.5f;
        // Takes the node's position as the circle's centre. That position is in the parent's
        // coordinates, hence the parent does the conversion; without a parent the point is
        // returned unconverted. Step 25 is 90 degrees, the rightmost point.
        const Vec2 p = getPosition() + Vec2(engine::math::sin(a) * r, engine::math::cos(a) * r);
        return getParent() ? getParent()->convertToWorldSpace(p) : p;
    }
    case PATH::LINE:
        return Vec2(step * 0.01f * getContentSize().width, getContentSize().height * 0.5f);
    case PATH::SHAPE: {
        // Negative and non-finite steps are turned away before the cast, which is undefined for
        // them. A fraction is dropped, so 2.7 means dot 2.
        if (step < 0 || !std::isfinite(step)) return {};
        const auto index = static_cast<size_t>(step);
        if (index >= dots_.size()) return {};
        return convertToWorldSpace(dots_[index]->getPosition());
    }
    default:
        return {};
    }
}

void Path::setPointsColor(const engine::Color3B& c) {
    // The colour is stored as given; only the dots receive it passed through shapeColor().
    setPointColor(c);
    for (auto& dot : dots_) dot->setColor(shapeColor(c));
}

void Path::setPointsVisible(bool visibleFlag) {
    for (auto& dot : dots_) dot->setVisible(visibleFlag);
}

void Path::setPointsOpacity(float value) { setPointsVisible(value != 0); }

void Path::setTransformToPath(PathData* target) {
    pathData2_ = target;
    staticPoints_.clear();
    if (target) {
        // The same scaling and shift as layShape(), so that targets and points_ share one origin
        // and the shape does not drift while morphing.
        const Vec2 lo = shapeMinimum(target->points, pathScale_);
        for (const Vec2& p : target->points)
            staticPoints_.emplace_back(pathScale_ * p.x - lo.x, pathScale_ * p.y - lo.y);
    }
    scheduleUpdate();
}

void Path::update(float dt) {
    const float k = dt * transformSpeed_;
    bool moved = false;
    // A target of another size moves only the points both shapes have.
    const size_t common = std::min(points_.size(), staticPoints_.size());
    if (k > 0) {
        for (size_t i = 0; i < common; ++i) {
            const Vec2 to = staticPoints_[i];
            const float d = points_[i].distance(to);
            if (d > k) {
                // Covers the fraction k of what remains, so a point slows as it nears its target.
                // With dt 0.016 and speed 0.5, k is 0.008: a point 100 away moves 0.8 in this
                // frame. The same k is the distance at which it snaps, without which it would only
                // creep closer.
                points_[i] += (to - points_[i]) * k;
                moved = true;
            } else {
                points_[i] = to;
            }
        }
    }
    // The dots follow also on the frame the last points snap, so they end on the target.
    const size_t n = std::min(points_.size(), dots_.size());
    // Points and dots can be replaced separately through their setters, so only indices present in
    // both are used.
    for (size_t i = 0; i < n; ++i) dots_[i]->setPosition(points_[i]);
    if (moved) return;
    // The looping flag is read only here, when a morph has ended. Setting it after the update was
    // unscheduled has no effect until setTransformToPath() schedules it again.
    if (!transformPathIsLooping_ || transformPathVect_.empty()) {
        unscheduleUpdate();
        return;
    }
    size_t next = 0;
    for (size_t i = 0; i < transformPathVect_.size(); ++i) {
        // Finds the finished target by identity, not by its points; the first match counts. In a
        // list of three, finishing index 2 wraps to 0, and a target outside the list also leads to
        // index 0.
        if (transformPathVect_[i].get() == pathData2_.get()) {
            next = (i + 1) % transformPathVect_.size();
            break;
        }
    }
    setTransformToPath(transformPathVect_[next]);
}

} // namespace game
