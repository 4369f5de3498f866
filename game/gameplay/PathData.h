#pragma once
// One named shape's points in screen points, in the order dots are laid and walked.
#include <vector>

#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace game {

// Counted, so that every path that lays or morphs towards a shape keeps it alive for as
// long as it needs it.
class PathData : public engine::RefCounted {
public:
    static engine::Ref<PathData> create() { return engine::Ref<PathData>(new PathData()); }
    static engine::Ref<PathData> create(std::vector<engine::Vec2> pts) {
        engine::Ref<PathData> d(new PathData());
        d->points = std::move(pts);
        return d;
    }

    std::vector<engine::Vec2> points;

private:
    PathData() = default;
};

} // namespace game
