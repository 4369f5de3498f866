/*
 * Lays out one season's level circles. The page is a tile of the outer pages grid and also the
 * delegate of an inner QxGrid, whose questions about size, spacing and circles it answers from
 * season_. Each finished circle goes to the tile callback, so that has to be set before
 * loadGridBySeason.
 */
#include "game/menus/SeasonPage.h"

#include <array>

namespace game {

engine::Ref<SeasonPage> SeasonPage::createWithSize(const engine::Size& size) {
    engine::Ref<SeasonPage> page(new SeasonPage());
    return page->initWithSize(size) ? page : engine::Ref<SeasonPage>();
}

bool SeasonPage::initWithSize(const engine::Size& size) {
    if (!initWithTexture(nullptr, engine::Rect(0, 0, size.width, size.height))) return false;
    setContentSize(size);
    setOpacity(30);
    return true;
}

QxGrid* SeasonPage::getGrid() {
    if (!grid_) {
        const engine::Size size = getContentSize();
        grid_ = QxGrid::createWithSize(size);
        grid_->setAnchorPoint({0.5f, 0.5f});
        grid_->setPosition(size.width / 2, size.height / 2);
        grid_->setGridDelegate(this);
        addChild(grid_);
    }
    return grid_.get();
}

void SeasonPage::loadGridBySeason(SEASON season) {
    // Stored before loading, since the delegate answers depend on it. The inner grid builds its
    // tiles once, so a page serves a single season.
    season_ = season;
    getGrid()->loadGrid();
}

engine::Size SeasonPage::getGridColumnsAndRowsSize(QxGrid*) {
    switch (season_) {
    case SEASON_1:
    case SEASON_3:
        return {4, 4};
    case SEASON_2:
        return {6, 6};
    }
    return {0, 0};
}

engine::Size SeasonPage::getDistanceBetweenTilesCenterSize(QxGrid*) {
    // Six columns take up 0.96 of the page width and four take up 0.64, so both sizes fit with the
    // same spacing.
    const float d = 0.16f * getContentSize().width;
    return {d, d};
}

engine::Color3B SeasonPage::circleColor(SEASON season, int row) {
    using C = engine::Color3B;
    static const std::array<C, 4> first{C(138, 184, 200), C(165, 196, 203), C(191, 208, 207), C(233, 226, 212)};
    static const std::array<C, 6> second{C(207, 64, 41),   C(214, 91, 69),   C(219, 115, 92),
                                         C(226, 146, 123), C(231, 174, 150), C(236, 199, 175)};
    static const std::array<C, 4> third{C(222, 159, 27), C(218, 126, 29), C(212, 85, 33), C(209, 58, 35)};
    if (row < 0) return C::WHITE;
    // Guards the shorter tables: row 5 has a colour in season 2 but is white in the others.
    const auto at = [row](const auto& rows) { return static_cast<size_t>(row) < rows.size() ? rows[row] : C::WHITE; };
    switch (season) {
    case SEASON_1:
        return at(first);
    case SEASON_2:
        return at(second);
    case SEASON_3:
        return at(third);
    }
    return C::WHITE;
}

engine::Ref<GridTile> SeasonPage::getGridTile(QxGrid*, int, int y) {
    auto circle = GridTile::create("MainMenu/circle.png");
    if (!circle) return {};
    const engine::Size picture = circle->getContentSize();
    if (picture.width > 0) circle->setScale(0.065f * getContentSize().width / picture.width);

    auto ring = engine::Sprite::create("MainMenu/circleStroke.png");
    const float ringHeight = ring->getContentSize().height;
    // The ring is a child of the circle and shrinks with it. On a page 420 wide the circle is 27.3
    // wide, and with a square picture the ring is about 42.3 high.
    if (ringHeight > 0) ring->setScale(1.55f * picture.height / ringHeight);
    ring->setAnchorPoint({0.5f, 0.5f});
    ring->setPosition(picture.width / 2, picture.height / 2);
    circle->addChild(ring, -1, kRingTag);

    circle->setColor(circleColor(season_, y));
    if (tileCallback_) {
        auto cb = tileCallback_;
        // Runs after the ring is attached and scaled, because the controller records the ring's
        // scale at this point. The listener gets a plain pointer; ownership goes to the grid
        // through the return value.
        cb(circle.get());
    }
    return circle;
}

} // namespace game
