#pragma once
// Every shape on one sheet (an SVG the build turns into a PNG), each labelled with its name
// and point count, its first point marked where walking starts.
#include <string>
#include <vector>

#include "tools/shapes/ShapeSource.h"

namespace shapes {

std::string contactSheetSvg(const std::vector<Shape>& shapes);

} // namespace shapes
