// The level select's grid toolkit: where tiles land, their coordinates and tags, and the
// season pages built on it.
#include <set>
#include <utility>
#include <vector>

#include "game/menus/QxGrid.h"
#include "game/menus/SeasonPage.h"
#include "menus_fixture.h"

namespace {

using engine::Color3B;
using engine::Size;
using engine::Vec2;
using game::GridTile;
using game::QxGrid;
using game::SeasonPage;

// A scripted delegate: it answers the grid's questions from fixed numbers and records the cells it
// was asked for, in order, so a test can check the walk as well as the result.
class FakeDelegate : public game::QxGridDelegate {
public:
    FakeDelegate(int columns, int rows, Size distance, std::set<std::pair<int, int>> empty = {})
        : columns_(columns), rows_(rows), distance_(distance), empty_(std::move(empty)) {}
    // The request is recorded before the empty check, so cells without a tile show up in the list
    // too. An empty Ref means that no tile belongs in this cell.
    engine::Ref<GridTile> getGridTile(QxGrid*, int x, int y) override {
        asked.emplace_back(x, y);
        if (empty_.count({x, y})) return {};
        return GridTile::create();
    }
    Size getGridColumnsAndRowsSize(QxGrid*) override { return {float(columns_), float(rows_)}; }
    Size getDistanceBetweenTilesCenterSize(QxGrid*) override { return distance_; }
    std::vector<std::pair<int, int>> asked;

private:
    int columns_, rows_;
    Size distance_;
    std::set<std::pair<int, int>> empty_;
};

class GridTest : public menus_test::MenuFixture {};

// A distance of 0 asks the grid to divide its own size into cells; any other distance packs the
// tiles that far apart around the grid's centre.
struct LayoutCase {
    const char* name;
    int columns, rows;
    Size gridSize;
    float gridScale;
    Size distance;
    // Expected centre of the bottom-left tile and the step to its neighbours.
    Vec2 first;
    // On an axis with a single row or column the step is multiplied by 0 only, so its value has no
    // effect there.
    Vec2 step;
};

TEST_F(GridTest, PlacesTilesInCellsOrCentredBlocks) {
    const LayoutCase cases[] = {
        {"spread over the grid", 4, 2, {400, 200}, 1, {0, 0}, {50, 50}, {100, 100}},
        {"spread over a scaled grid", 2, 2, {100, 100}, 2, {0, 0}, {50, 50}, {100, 100}},
        {"centred block", 3, 1, {300, 300}, 1, {90, 0}, {60, 150}, {90, 0}},
        {"centred both ways", 2, 2, {100, 100}, 1, {30, 30}, {35, 35}, {30, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDelegate delegate(c.columns, c.rows, c.distance);
        auto grid = QxGrid::createWithSize(c.gridSize);
        // The scale has to be set before loading, because cells are cut from the scaled size: 100
        // wide at scale 2 with 2 columns gives cells of 100 and a first centre at 50.
        grid->setScale(c.gridScale);
        grid->setGridDelegate(&delegate);
        grid->loadGrid();
        ASSERT_EQ(grid->getTiles().size(), size_t(c.columns * c.rows));
        EXPECT_EQ(grid->getColumns(), c.columns);
        EXPECT_EQ(grid->getRows(), c.rows);
        for (int x = 0; x < c.columns; ++x) {
            for (int y = 0; y < c.rows; ++y) {
                GridTile* t = grid->getTileByCoords(x, y);
                ASSERT_NE(t, nullptr);
                // In the centred block, three columns 90 apart in a width of 300 start at 150 - 90
                // = 60. Two columns 30 apart in a width of 100 start at 50 - 15 = 35.
                EXPECT_NEAR(t->getPositionX(), c.first.x + c.step.x * x, 1e-3);
                EXPECT_NEAR(t->getPositionY(), c.first.y + c.step.y * y, 1e-3);
                EXPECT_EQ(t->getParent(), grid.get());
            }
        }
    }
}

TEST_F(GridTest, BuildsTopRowFirstAndTagsInReadingOrder) {
    FakeDelegate delegate(3, 2, {0, 0}, {{1, 1}});
    auto grid = QxGrid::createWithSize({300, 200});
    grid->setGridDelegate(&delegate);
    grid->loadGrid();

    // y grows upwards, so the top row of two is y = 1 and is asked for first, from left to right.
    const std::vector<std::pair<int, int>> order{{0, 1}, {1, 1}, {2, 1}, {0, 0}, {1, 0}, {2, 0}};
    EXPECT_EQ(delegate.asked, order);
    // The empty cell leaves a gap: tags keep counting cells, not tiles.
    std::vector<int> tags;
    for (const auto& t : grid->getTiles())
        tags.push_back(t->getTag());
    // A tag is (rows - 1 - y) × columns + x. Tile (2, 0) gets 1 × 3 + 2 = 5, and the empty cell
    // (1, 1) would have had tag 1.
    EXPECT_EQ(tags, (std::vector<int>{0, 2, 3, 4, 5}));
    EXPECT_EQ(grid->getTileByCoords(1, 1), nullptr);
    EXPECT_EQ(grid->getTileByCoords(2, 0)->getTag(), 5);
    // Coordinates past the last column give null, just as an empty cell does.
    EXPECT_EQ(grid->getTileByCoords(3, 0), nullptr);
}

TEST_F(GridTest, LoadsOnceAndNeedsADelegate) {
    auto grid = QxGrid::createWithSize({100, 100});
    // Loading without a delegate builds nothing and doesn't use up the one load: the same grid
    // fills once it has a delegate.
    grid->loadGrid();
    EXPECT_TRUE(grid->getTiles().empty());

    FakeDelegate delegate(2, 2, {0, 0});
    grid->setGridDelegate(&delegate);
    grid->loadGrid();
    grid->loadGrid();
    EXPECT_EQ(grid->getTiles().size(), 4u);
    // The children are counted besides the tile list, so a second load that added nodes without
    // listing them would be noticed.
    EXPECT_EQ(grid->getChildrenCount(), 4u);
    EXPECT_EQ(grid->getOpacity(), 0);
}

// Coordinates of -1 can't be mistaken for a cell, since cells count from 0.
TEST_F(GridTest, NewTilesAreUnplaced) {
    auto tile = GridTile::create();
    EXPECT_EQ(tile->getCoordsX(), -1);
    EXPECT_EQ(tile->getCoordsY(), -1);
}

struct SeasonCase {
    game::SEASON season;
    size_t circles;
    int columns;
};

// The last case is a season without a layout: it must load as an empty page and call nobody.
TEST_F(GridTest, SeasonPagesHoldTheirCircles) {
    const SeasonCase cases[] = {
        {game::SEASON_1, 16, 4}, {game::SEASON_2, 36, 6}, {game::SEASON_3, 16, 4}, {game::SEASON(7), 0, 0}};
    const float side = 300;
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.season));
        auto page = SeasonPage::createWithSize({side, side});
        EXPECT_EQ(page->getOpacity(), 30);
        std::vector<GridTile*> heard;
        // The callback is set before loading because it is called while the circles are being
        // built, once for each and in the order of the tile list.
        page->setTileCallback([&heard](GridTile* t) { heard.push_back(t); });
        page->loadGridBySeason(c.season);
        const auto& tiles = page->getGrid()->getTiles();
        ASSERT_EQ(tiles.size(), c.circles);
        ASSERT_EQ(heard.size(), c.circles);
        for (size_t i = 0; i < tiles.size(); ++i)
            EXPECT_EQ(heard[i], tiles[i].get());
        // The checks below use the first and last tile, which an empty page doesn't have.
        if (c.circles == 0) continue;

        // Centres 0.16 page widths apart, the block centred in the page.
        const float d = 0.16f * side;
        // With a side of 300, d is 48. Four columns give a half of 72 and a top-left centre at
        // (78, 222); six give 120 and (30, 270).
        const float half = d * float(c.columns - 1) / 2;
        GridTile* topLeft = page->getGrid()->getTileByCoords(0, c.columns - 1);
        ASSERT_NE(topLeft, nullptr);
        EXPECT_EQ(topLeft, tiles.front().get());
        EXPECT_NEAR(topLeft->getPositionX(), side / 2 - half, 1e-3);
        EXPECT_NEAR(topLeft->getPositionY(), side / 2 + half, 1e-3);

        // Each circle shows 0.065 page widths wide, its ring 1.55 times the circle.
        GridTile* circle = tiles.back().get();
        EXPECT_NEAR(circle->getBoundingBox().size.width, 0.065f * side, 1e-3);
        engine::Node* ring = circle->getChildByTag(SeasonPage::kRingTag);
        ASSERT_NE(ring, nullptr);
        // The negative order draws the ring behind its circle.
        EXPECT_EQ(ring->getLocalZOrder(), -1);
        // The ring is a child, so its box is measured in the circle's unscaled space and is
        // compared with the content size, not with the circle's width on the page.
        EXPECT_NEAR(ring->getBoundingBox().size.height, 1.55f * circle->getContentSize().height, 1e-3);
    }
}

// Rows count from the bottom. A row the season doesn't have, such as row 4 of a page with four
// rows, falls back to white.
TEST_F(GridTest, CirclesTakeTheirRowColour) {
    struct Case {
        game::SEASON season;
        int row;
        Color3B colour;
    };
    const Case cases[] = {
        {game::SEASON_1, 0, {138, 184, 200}}, {game::SEASON_1, 3, {233, 226, 212}}, {game::SEASON_2, 0, {207, 64, 41}},
        {game::SEASON_2, 5, {236, 199, 175}}, {game::SEASON_3, 1, {218, 126, 29}},  {game::SEASON_3, 3, {209, 58, 35}},
        {game::SEASON_1, 4, Color3B::WHITE},  {game::SEASON_3, 5, Color3B::WHITE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SeasonPage::circleColor(c.season, c.row), c.colour) << c.season << c.row;

    // The table is checked through a built page as well: the top row of the six-row season is row
    // 5.
    auto page = SeasonPage::createWithSize({300, 300});
    page->loadGridBySeason(game::SEASON_2);
    EXPECT_EQ(page->getGrid()->getTileByCoords(3, 5)->getColor(), Color3B(236, 199, 175));
    EXPECT_EQ(page->getGrid()->getTileByCoords(0, 0)->getColor(), Color3B(207, 64, 41));
}

} // namespace
