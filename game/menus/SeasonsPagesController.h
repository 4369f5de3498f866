#pragma once
// The row of season pages behind the main menu's window: it numbers the level circles,
// keeps their open, selected and locked states, turns pages and hears taps on circles.
#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Touch.h"
#include "game/menus/MainMenuCircleButton.h"
#include "game/menus/QxGrid.h"

namespace game {

class QxGesture;

class SeasonsPagesController : public QxGrid {
public:
    static constexpr int kRingTag = 222;

    static engine::Ref<SeasonsPagesController> createWithSize(const engine::Size& size);
    ~SeasonsPagesController() override;
    std::string getClassName() const override { return "SeasonsPagesController"; }

    virtual void turnPage(int page, int previousPage, bool animated, const std::function<void()>& callback);
    virtual void updateAllMenuLevelsButtons(bool animated);
    virtual int getCurrentPage() const { return currentPage_; }
    virtual void setCurrentPage(int page) { currentPage_ = page; }
    virtual int getCurrentLevel() const { return currentLevel_; }
    virtual void setCurrentLevel(int level) { currentLevel_ = level; }

    // The pages' tile callback: numbers the circle and gives it its first state.
    void addLevelCircleToVector(GridTile* circle);
    // 1 open, 2 selected, 3 locked; 0 for a tile that is not a registered circle.
    int getStateByGridTile(GridTile* tile) const;
    void loadAllLevelsStates();

    void setPlayCallback(std::function<void()> cb) { playCallback_ = std::move(cb); }
    // A tap on a level's circle: selects it, or plays it when it is selected; a locked one
    // does nothing.
    void pressCircle(int level);
    // The page (season) a level's circle is on.
    static int pageOf(int level);
    const std::vector<MainMenuCircleButton>& getCircles() const { return circles_; }

protected:
    SeasonsPagesController();
    bool initWithSize(const engine::Size& size);
    bool onTouchBegan(engine::Touch* touch);

private:
    std::vector<MainMenuCircleButton> circles_;
    int circleCounter_ = 0;
    int currentPage_ = 0;
    int currentLevel_ = 0;
    std::function<void()> playCallback_;
    std::unique_ptr<QxGesture> gesture_;
};

} // namespace game
