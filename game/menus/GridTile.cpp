#include "game/menus/GridTile.h"

namespace game {

engine::Ref<GridTile> GridTile::create() { return initOrNull(new GridTile()); }

engine::Ref<GridTile> GridTile::create(const std::string& file) {
    auto tile = create();
    if (tile) tile->setTexture(file);
    return tile;
}

} // namespace game
