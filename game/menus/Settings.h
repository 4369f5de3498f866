#pragma once
// The settings panel the main menu lays over itself: it dims the menu, shows a row of
// picture buttons (rate, Facebook, Twitter, leaderboards) and a close button, and swallows
// every touch while it is open. With a games server it also has the player's account. Its buttons stay inactive until they have faded in.
#include <functional>
#include <memory>

#include "engine/core/EventDispatcher.h"
#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "game/toolkit/KeyFocus.h"
#include "game/toolkit/LangListener.h"
#include "game/toolkit/QxButton.h"

namespace game {

class QxGesture;
class LeaderboardsPanel;
class AccessOptions;
class AccountOptions;

class Settings : public engine::Layer, public LangListener {
public:
    static constexpr int kNoInternetActionTag = 1112;

    static engine::Ref<Settings> create();
    ~Settings() override;
    std::string getClassName() const override { return "Settings"; }

    // Starts closing; a second request while closing is ignored. The sender may be null
    // (the back key).
    void onCloseButtonPress(QxButton* sender);
    void showNoInternetConnection();
    void setCloseCallback(std::function<void()> cb) { closeCallback_ = std::move(cb); }
    // The arrows move the focus over the row and the close button; Select presses the framed
    // one, or closes the leaderboards card when it is open.
    void onKeyPressed(engine::KeyCode key);
    KeyFocus& getFocus() { return focus_; }

    // The desktop leaderboards panel, when it is open; closing it leaves the settings open.
    bool isLeaderboardsOpen() const { return leaderboards_ != nullptr; }
    LeaderboardsPanel* getLeaderboards() const { return leaderboards_; }
    void closeLeaderboards();

    void languate_didChange(lang_type language) override { (void)language; }
    void onEnter() override;
    void onExit() override;

    bool isClosing() const { return closing_; }
    QxButton* getLeaderboardsButton() const { return leaderboardsButton_; }
    QxButton* getTwitterButton() const { return twitterButton_; }
    QxButton* getFacebookButton() const { return facebookButton_; }
    QxButton* getRateButton() const { return rateButton_; }
    QxButton* getCloseButton() const { return closeButton_; }
    engine::Label* getNoInternetLabel() const { return noInternetLabel_; }
    AccessOptions* getAccessOptions() const { return accessOptions_; }
    // With a games server only.
    AccountOptions* getAccountOptions() const { return accountOptions_; }

protected:
    Settings();
    bool init() override;

private:
    // A row button at the origin; the caller places the row once it knows the pictures' width.
    QxButton* addRowButton(const char* picture, std::function<void()> action);
    // True (and the picture fades out again) for a press released after closing began.
    bool releasedWhileClosing(QxButton* button);
    void onRate();
    void onLeaderboards();
    void showLeaderboards();
    // The choices that open the game to more players, below the row.
    void addAccessOptions();
    // The name, the link codes and the deletion, above the row, when a games server is chosen.
    void addAccountOptions();

    bool closing_ = false;
    // Children of the panel; the scene graph owns them.
    QxButton* leaderboardsButton_ = nullptr;
    QxButton* twitterButton_ = nullptr;
    QxButton* facebookButton_ = nullptr;
    QxButton* rateButton_ = nullptr;
    QxButton* closeButton_ = nullptr;
    engine::Sprite* background_ = nullptr;
    engine::Label* noInternetLabel_ = nullptr;
    std::function<void()> closeCallback_;
    std::unique_ptr<QxGesture> gesture_;
    LeaderboardsPanel* leaderboards_ = nullptr;
    AccessOptions* accessOptions_ = nullptr;
    AccountOptions* accountOptions_ = nullptr;
    KeyFocus focus_{this, kLeaderboardsFocusZ};
    static constexpr int kLeaderboardsFocusZ = 100; // over the leaderboards card
};

} // namespace game
