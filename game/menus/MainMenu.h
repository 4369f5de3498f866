#pragma once
// The screen the game opens on and returns to: logo, the season window with its arrows,
// and the settings, play and sound buttons. It is also the delegate that tells the season
// pages controller there are three pages side by side and builds each page.
#include "engine/core/EventDispatcher.h"
#include "engine/scene/ClippingNode.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/frame/VellLayer.h"
#include "game/menus/QxGridDelegate.h"
#include "game/toolkit/KeyFocus.h"

namespace game {

class LumButton;
class MenuBgLayer;
class QxButton;
class SeasonsPagesController;
class Settings;

class MainMenu : public VellLayer, public QxGridDelegate {
public:
    static constexpr int kMenuTag = 1;
    static constexpr int kSettingsZ = 99;

    // A new scene holding a new menu with tag 1 (the game director finds it by that tag).
    static engine::Ref<engine::Scene> createScene();
    static engine::Ref<MainMenu> create();
    ~MainMenu() override;
    std::string getClassName() const override { return "MainMenu"; }

    virtual void addAllButton();
    engine::Ref<GridTile> getGridTile(QxGrid* grid, int x, int y) override;
    engine::Size getGridColumnsAndRowsSize(QxGrid* grid) override;
    engine::Size getDistanceBetweenTilesCenterSize(QxGrid* grid) override;
    virtual void turnOnSettingsLayer();
    virtual void turnOffSettingsLayer();

    // The controller with its clipping window, made on first call.
    SeasonsPagesController* getSeasonsPages();
    void updateArrows(bool animated);
    void updateArrowsTouchability();
    void didSelectArrow(QxButton* sender);
    void didSelectPlay();
    void didSelectSettings();
    // Back key: closes what is open on top, otherwise ends the game.
    void onBackKey();
    // The arrows move the focus over the level circles and the buttons; Select presses the
    // focused one (play, while no frame shows).
    void onKeyPressed(engine::KeyCode key);
    KeyFocus& getFocus() { return focus_; }

    LumButton* getLeftArrow() const { return leftArrow_; }
    LumButton* getRightArrow() const { return rightArrow_; }
    LumButton* getSettingsButton() const { return settingsButton_; }
    QxButton* getPlayButton() const { return playButton_; }
    LumButton* getSoundButton() const { return soundButton_; }
    Settings* getSettings() const { return settings_; }
    MenuBgLayer* getMenuBackground() const { return menuBackground_; }
    engine::Sprite* getLogo() const { return logo_; }

    // The menu on screen, or null (the dump reads it).
    static MainMenu* current();
    void onEnter() override;
    void onExit() override;

protected:
    MainMenu();
    bool init() override;

private:
    // The side of the square season window.
    float pageSide();
    void addFocus();

    // Children of the menu; the scene graph owns them.
    engine::Sprite* logo_ = nullptr;
    LumButton* leftArrow_ = nullptr;
    LumButton* rightArrow_ = nullptr;
    LumButton* settingsButton_ = nullptr;
    QxButton* playButton_ = nullptr;
    LumButton* soundButton_ = nullptr;
    SeasonsPagesController* seasonPages_ = nullptr;
    Settings* settings_ = nullptr;
    MenuBgLayer* menuBackground_ = nullptr;
    engine::Ref<engine::KeyListener> keyListener_;
    KeyFocus focus_{this, kSettingsZ - 1};
};

} // namespace game
