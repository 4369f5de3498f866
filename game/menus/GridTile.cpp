/*
 * Builds tiles either blank, with no texture and an empty rectangle, or from an image file on top
 * of that.
 */
#include "game/menus/GridTile.h"

namespace game {

engine::Ref<GridTile> GridTile::create() {
    engine::Ref<GridTile> tile(new GridTile());
    return tile->initWithTexture(nullptr, engine::Rect::ZERO) ? tile : engine::Ref<GridTile>();
}

engine::Ref<GridTile> GridTile::create(const std::string& file) {
    auto tile = create();
    if (tile) tile->setTexture(file);
    return tile;
}

} // namespace game
