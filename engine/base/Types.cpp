#include "engine/base/Types.h"

#include <algorithm>

namespace engine {

Rect Rect::unionWithRect(const Rect& r) const {
    // An empty rectangle adds nothing, so a union can start from Rect::ZERO.
    if (size.width <= 0 && size.height <= 0) return r;
    if (r.size.width <= 0 && r.size.height <= 0) return *this;
    float minX = std::min(getMinX(), r.getMinX());
    float minY = std::min(getMinY(), r.getMinY());
    float maxX = std::max(getMaxX(), r.getMaxX());
    float maxY = std::max(getMaxY(), r.getMaxY());
    return {minX, minY, maxX - minX, maxY - minY};
}

} // namespace engine
