#pragma once
// One season's page of the level select: a grid of coloured level circles, each wearing a
// ring (tag kRingTag) that shows when the level is the selected one.
#include <functional>

#include "game/menus/GridTile.h"
#include "game/menus/QxGrid.h"
#include "game/menus/QxGridDelegate.h"
#include "game/menus/Season.h"

namespace game {

class SeasonPage : public GridTile, public QxGridDelegate {
public:
    static constexpr int kRingTag = 222;
    using TileCallback = std::function<void(GridTile*)>;

    static engine::Ref<SeasonPage> createWithSize(const engine::Size& size);
    std::string getClassName() const override { return "SeasonPage"; }

    // The grid of circles, made on first call.
    QxGrid* getGrid();
    void loadGridBySeason(SEASON season);
    SEASON getSeason() const { return season_; }
    // Hears every circle as it is made (the main menu numbers them).
    void setTileCallback(TileCallback cb) { tileCallback_ = std::move(cb); }

    engine::Ref<GridTile> getGridTile(QxGrid* grid, int x, int y) override;
    engine::Size getGridColumnsAndRowsSize(QxGrid* grid) override;
    engine::Size getDistanceBetweenTilesCenterSize(QxGrid* grid) override;

    // Circle colour of a season's row (row 0 at the bottom); white where the season has none.
    static engine::Color3B circleColor(SEASON season, int row);

protected:
    SeasonPage() = default;
    bool initWithSize(const engine::Size& size);

private:
    SEASON season_ = SEASON_1;
    engine::Ref<QxGrid> grid_;
    TileCallback tileCallback_;
};

} // namespace game
