#pragma once
// One cell's sprite in a QxGrid; knows the column and row it was placed in.
#include <string>

#include "engine/scene/Sprite.h"

namespace game {

class GridTile : public engine::Sprite {
public:
    static engine::Ref<GridTile> create();
    static engine::Ref<GridTile> create(const std::string& file);
    std::string getClassName() const override { return "GridTile"; }

    virtual int getCoordsX() const { return coordsX_; }
    virtual void setCoordsX(int x) { coordsX_ = x; }
    virtual int getCoordsY() const { return coordsY_; }
    virtual void setCoordsY(int y) { coordsY_ = y; }

protected:
    GridTile() = default;

private:
    // -1 until the grid places the tile.
    int coordsX_ = -1;
    int coordsY_ = -1;
};

} // namespace game
