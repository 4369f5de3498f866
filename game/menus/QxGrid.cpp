/*
 * Asks a delegate for the number of cells, their spacing and one tile per cell, then places the
 * tiles as children. The delegate is held as a plain pointer and has to be set before loadGrid and
 * outlive its use. Tiles are kept both as children and in tiles_, which getTileByCoords searches.
 */
#include "game/menus/QxGrid.h"

namespace game {

engine::Ref<QxGrid> QxGrid::createWithSize(const engine::Size& size) {
    engine::Ref<QxGrid> grid(new QxGrid());
    return grid->initWithSize(size) ? grid : engine::Ref<QxGrid>();
}

bool QxGrid::initWithSize(const engine::Size& size) {
    if (!initWithTexture(nullptr, engine::Rect(0, 0, size.width, size.height))) return false;
    setContentSize(size);
    setOpacity(0);
    return true;
}

namespace {
// Cell length and the offset that centres the block of cells along one axis.
struct Axis {
    float cell;
    float offset;
};

// Without a distance the cells share the extent: 400 over 4 gives cells of 100. With one, the
// block is centred and may overhang: extent 420, count 3 and distance 420 give an offset of -420,
// so the centres fall at -210, 210 and 630.
Axis layoutAxis(float extent, int count, float distance) {
    if (distance <= 0) return {count > 0 ? extent / static_cast<float>(count) : 0.0f, 0.0f};
    return {distance, extent / 2 - distance * static_cast<float>(count) / 2};
}
} // namespace

void QxGrid::loadGrid() {
    if (!tiles_.empty() || !delegate_) return;
    const engine::Size counts = delegate_->getGridColumnsAndRowsSize(this);
    setColumns(static_cast<int>(counts.width));
    setRows(static_cast<int>(counts.height));
    const engine::Size distance = delegate_->getDistanceBetweenTilesCenterSize(this);
    const int columns = getColumns();
    const int rows = getRows();
    if (columns <= 0 || rows <= 0) return;

    const Axis ax = layoutAxis(getContentSize().width * getScaleX(), columns, distance.width);
    const Axis ay = layoutAxis(getContentSize().height * getScaleY(), rows, distance.height);
    // Top row first, left to right, so tags count in reading order while y counts up.
    for (int j = 0; j < columns * rows; ++j) {
        const int x = j % columns;
        // In a 4 by 4 grid, j = 5 is column 1 and row 2, the second row from the top.
        const int y = rows - 1 - j / columns;
        engine::Ref<GridTile> tile = delegate_->getGridTile(this, x, y);
        // An empty cell still uses up its tag, so tags follow the position and not the number of
        // tiles.
        if (!tile) continue;
        tile->setPosition(ax.cell * static_cast<float>(x) + ax.cell / 2 + ax.offset,
                          ay.cell * static_cast<float>(y) + ay.cell / 2 + ay.offset);
        tile->setCoordsX(x);
        tile->setCoordsY(y);
        tile->setTag(j);
        addChild(tile);
        tiles_.push_back(tile);
    }
}

GridTile* QxGrid::getTileByCoords(int x, int y) const {
    for (const auto& t : tiles_)
        if (t->getCoordsX() == x && t->getCoordsY() == y) return t.get();
    return nullptr;
}

} // namespace game
