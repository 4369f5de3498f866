#pragma once
// What a grid asks of whoever fills it: the tile of a cell, the number of columns and rows,
// and how far apart tile centres sit.
#include "engine/base/Ref.h"
#include "engine/base/Types.h"

namespace game {

class GridTile;
class QxGrid;

class QxGridDelegate {
public:
    virtual ~QxGridDelegate() = default;
    // A new tile for column x, row y (row 0 is the bottom row), or null for an empty cell.
    virtual engine::Ref<GridTile> getGridTile(QxGrid* grid, int x, int y) = 0;
    // (columns, rows).
    virtual engine::Size getGridColumnsAndRowsSize(QxGrid* grid) = 0;
    // (dx, dy) between neighbouring centres; 0 spreads the cells over the whole grid.
    virtual engine::Size getDistanceBetweenTilesCenterSize(QxGrid* grid) {
        (void)grid;
        return {0, 0};
    }
};

} // namespace game
