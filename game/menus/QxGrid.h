#pragma once
// An invisible sprite that lays out tiles from its delegate in columns and rows.
#include <vector>

#include "engine/scene/Sprite.h"
#include "game/menus/GridTile.h"
#include "game/menus/QxGridDelegate.h"

namespace game {

class QxGrid : public engine::Sprite {
public:
    static engine::Ref<QxGrid> createWithSize(const engine::Size& size);
    std::string getClassName() const override { return "QxGrid"; }

    // Builds the tiles once; does nothing while the grid has tiles.
    virtual void loadGrid();
    virtual QxGridDelegate* getGridDelegate() const { return delegate_; }
    virtual void setGridDelegate(QxGridDelegate* d) { delegate_ = d; }
    virtual int getColumns() const { return columns_; }
    virtual void setColumns(int c) { columns_ = c; }
    virtual int getRows() const { return rows_; }
    virtual void setRows(int r) { rows_ = r; }

    // The first tile placed at (x, y), or null.
    GridTile* getTileByCoords(int x, int y) const;
    const std::vector<engine::Ref<GridTile>>& getTiles() const { return tiles_; }

protected:
    QxGrid() = default;
    bool initWithSize(const engine::Size& size);

private:
    std::vector<engine::Ref<GridTile>> tiles_;
    QxGridDelegate* delegate_ = nullptr;
    int columns_ = 0;
    int rows_ = 0;
};

} // namespace game
