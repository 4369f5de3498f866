/*
 * Builds the settings panel, fades it in and runs its buttons until it is closed. init() lays out
 * the close button and the row of picture buttons, adds the option nodes and hands the buttons to
 * focus_ for the keys. Buttons start inactive and are switched on by tagged actions, which closing
 * has to cancel. closing_ and leaderboards_ decide whether a press, a key or a new card still
 * counts. Closing fades the parts out and ends with closeCallback_, in which the owner removes the
 * panel.
 */
#include "game/menus/Settings.h"

#include <utility>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/core/Director.h"
#include "engine/core/Platform.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/gameplay/QxGesture.h"
#include "game/menus/AccessOptions.h"
#include "game/menus/AccountOptions.h"
#include "game/menus/LeaderboardsPanel.h"
#include "game/platform/PlatformManager.h"
#include "game/toolkit/NoInternetMessage.h"
#include "game/toolkit/QxLanguage.h"
#include "services/Analytics.h"
#include "services/GamesService.h"

namespace game {

namespace {
constexpr engine::Color3B kRowTint{208, 193, 160};
constexpr engine::Color3B kCloseTint{138, 129, 117};
// Pending activations are tagged so that closing can cancel them.
constexpr int kActivationTag = 1113;
// The panel's other children are added without an order of their own, so this puts the card above
// them.
constexpr int kLeaderboardsZ = 50;
} // namespace

Settings::Settings() = default;
Settings::~Settings() = default;

engine::Ref<Settings> Settings::create() {
    engine::Ref<Settings> s(new Settings());
    return s->init() ? s : engine::Ref<Settings>();
}

// The panel listens for the language only while it is on stage; onExit() clears the listener so
// that no pointer to a removed panel is left behind.
void Settings::onEnter() {
    engine::Layer::onEnter();
    QxLanguage::setListener(this);
}

void Settings::onExit() {
    QxLanguage::setListener(nullptr);
    engine::Layer::onExit();
}

bool Settings::init() {
    if (!engine::Layer::init()) return false;
    const engine::Size size = getContentSize();
    const float W = size.width;
    const float H = size.height;

    gesture_ = std::make_unique<QxGesture>(this);
    // Accepts touches on the panel and does nothing with them.
    gesture_->setBeginCallback([](engine::Touch*) { return true; });

    auto background = engine::Sprite::create();
    background->setTextureRect(engine::Rect(0, 0, W, H));
    background->setAnchorPoint({0.5f, 0.5f});
    background->setPosition(W / 2, H / 2);
    background->setColor({30, 35, 45});
    background->setOpacity(0);
    addChild(background);
    background_ = background.get();
    background_->runAction(engine::FadeTo::create(0.5f, 253));

    auto close = QxButton::createWithSize({0.2f * W, 0.2f * W});
    // The button's own sprite stays invisible. The player sees its content sprite, so the fades
    // run on that.
    close->setOpacity(0);
    close->pressType = BUTTON_PRESS_TYPE::OPACITY;
    close->setAnchorPoint({0.5f, 0.5f});
    engine::Sprite* closePicture = close->getContentSprite();
    closePicture->setTexture("closeButton.png");
    closePicture->setColor(kCloseTint);
    close->setPosition(0.94f * W, 0.9f * H);
    close->setScale(0.8f);
    closePicture->setOpacity(0);
    closePicture->runAction(
        engine::Sequence::create(engine::DelayTime::create(1.2f), engine::FadeTo::create(1.0f, 255)));
    close->setActive(false);
    QxButton* closeRaw = close.get();
    // The button can be pressed after 2.0 s, just before its picture is fully there at 1.2 + 1.0 =
    // 2.2 s. Unlike in the row, this sequence runs on the button itself and not on its picture.
    auto activateClose = engine::Sequence::create(engine::DelayTime::create(2.0f),
                                                  engine::CallFunc::create([closeRaw] { closeRaw->setActive(true); }));
    activateClose->setTag(kActivationTag);
    close->runAction(activateClose);
    close->setTouchDownCallback([this](QxButton* sender) {
        if (!releasedWhileClosing(sender)) onCloseButtonPress(sender);
    });
    addChild(close);
    closeButton_ = closeRaw;

    rateButton_ = addRowButton("Settings/RateButton.png", [this] { onRate(); });
    facebookButton_ = addRowButton("Settings/FacebookButton.png", [] {
        if (!PlatformManager::facebookPageURL().empty()) engine::openURL(PlatformManager::facebookPageURL());
    });
    twitterButton_ = addRowButton("Settings/TwitterButton.png", [] {
        if (!PlatformManager::twitterPageURL().empty()) engine::openURL(PlatformManager::twitterPageURL());
    });
    leaderboardsButton_ = addRowButton("Settings/leaderboards_button.png", [this] { onLeaderboards(); });

    // A button whose page the build does not name is not shown: it would open nothing.
    const PlatformManager::Pages& pages = PlatformManager::pages();
    const std::pair<QxButton*, bool> row[] = {{rateButton_, !pages.homepage.empty()},
                                              {facebookButton_, !pages.facebook.empty()},
                                              {twitterButton_, !pages.twitter.empty()},
                                              {leaderboardsButton_, true}};
    // The leaderboards button is always among these, so the list is never empty; shown.size() - 1
    // and shown.front() below rely on that.
    std::vector<QxButton*> shown;
    for (const auto& [button, has] : row) {
        if (has) {
            shown.push_back(button);
        } else {
            // The tagged sequence holds both the fade-in and the activation; left running, it
            // would switch the hidden button on after 1.9 s.
            button->getContentSprite()->stopAllActionsByTag(kActivationTag);
            button->setVisible(false);
        }
    }
    // The row is spaced by the width its pictures take once scaled to their height, two
    // widths apart: the full row of four from W / 2 - 4 bw, a shorter one centred.
    const engine::Sprite* picture = rateButton_->getContentSprite();
    const float bw = picture->getContentSize().width * picture->getScaleX();
    // Button i of n stands (i - (n - 1) / 2) * 2 bw from the middle. Four buttons lie 3 bw and 1
    // bw to either side of W / 2 - bw, so the first is at W / 2 - 4 bw and the last at W / 2 + 2
    // bw. Two lie at W / 2 - bw and W / 2 + bw.
    const float middle = shown.size() == std::size(row) ? W / 2 - bw : W / 2;
    for (size_t i = 0; i < shown.size(); ++i)
        shown[i]->setPosition(middle + (static_cast<float>(i) - static_cast<float>(shown.size() - 1) / 2) * 2 * bw,
                              H / 2);

    focus_.addButtons({{rateButton_, "rate"},
                       {facebookButton_, "facebook"},
                       {twitterButton_, "twitter"},
                       {leaderboardsButton_, "leaderboards"},
                       {closeButton_, "close"}});
    addAccountOptions();
    addAccessOptions();
    focus_.setDefault(shown.front());
    // The keys' focus is engaged only while the row can be used: not during closing, and not under
    // the open card.
    focus_.setEngagedWhen([this] { return !closing_ && !leaderboards_; });
    focus_.wake();
    return true;
}

// If the options can't be made, the panel opens without them. The raw pointer stays good because
// the node remains a child of the panel.
void Settings::addAccessOptions() {
    auto options = AccessOptions::create(getContentSize());
    if (!options) return;
    addChild(options);
    accessOptions_ = options.get();
    for (const auto& [button, name] : accessOptions_->buttons()) focus_.addButton(button, name);
}

// init() calls this before addAccessOptions(), so the account's buttons join the focus ahead of
// those.
void Settings::addAccountOptions() {
    if (!services::GamesService::get()->hasServer()) return;
    auto options = AccountOptions::create(getContentSize());
    if (!options) return;
    addChild(options);
    accountOptions_ = options.get();
    for (const auto& [button, name] : accountOptions_->buttons()) focus_.addButton(button, name);
}

// The open card takes Up and Down before the focus can see them; Up passes 1, which moves the
// board one row towards the top. Select closes an open card, and otherwise presses the focused
// button only if the focus is visible.
void Settings::onKeyPressed(engine::KeyCode key) {
    // The board's rows go up and down under the arrows while its card is open.
    if (leaderboards_ && (key == engine::KeyCode::Up || key == engine::KeyCode::Down)) {
        leaderboards_->scroll(key == engine::KeyCode::Up ? 1 : -1);
        return;
    }
    if (key != engine::KeyCode::Select) {
        focus_.move(key);
        return;
    }
    // The card goes at any tap, so at Select too.
    if (leaderboards_) {
        closeLeaderboards();
        focus_.wake(false);
    } else if (focus_.isShown()) {
        focus_.activate();
    }
}

// Makes one button of the row without a position; init() places it once it knows which buttons are
// shown. The picture is scaled to a tenth of the screen's height: at a height of 1000, a picture
// 200 high gets 0.5. A picture without height keeps its scale, which avoids a division by zero.
QxButton* Settings::addRowButton(const char* picture, std::function<void()> action) {
    const engine::Size size = getContentSize();
    auto button = QxButton::createWithSize({0.1f * size.width, 0.1f * size.width});
    button->setOpacity(0);
    engine::Sprite* content = button->getContentSprite();
    content->setTexture(picture);
    content->setColor(kRowTint);
    const float pictureHeight = content->getContentSize().height;
    if (pictureHeight > 0) button->setContentScale(0.1f * size.height / pictureHeight);
    button->setTouchAreaScale(1.2f);
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    button->setActive(false);
    content->setOpacity(0);
    QxButton* raw = button.get();
    // Fade-in and activation share one sequence, so the button works only once it is fully
    // visible, after 0.5 + 1.4 = 1.9 s. The raw pointer is deliberate: a Ref held by an action on
    // the button's own picture would make the button keep itself alive.
    auto appear = engine::Sequence::create(engine::DelayTime::create(0.5f), engine::FadeTo::create(1.4f, 255),
                                           engine::CallFunc::create([raw] { raw->setActive(true); }));
    appear->setTag(kActivationTag);
    content->runAction(appear);
    button->setVoidTouchDownCallback([this, raw, action = std::move(action)] {
        if (!releasedWhileClosing(raw)) action();
    });
    addChild(button);
    return raw;
}

// The press is logged only when there is a connection; otherwise the player just sees the message.
void Settings::onRate() {
    if (PlatformManager::isInternetConnection()) {
        GameDirector::getInstance()->onRateButtonPress();
        services::Analytics::get()->logEvent("BUTTON_PRESS", "RATE_BUTTON", "FROM_SETTINGS", 0);
    } else {
        showNoInternetConnection();
    }
}

void Settings::onLeaderboards() {
    auto* games = services::GamesService::get();
    auto prefs = QxUserDefault::getInstance();
    // Not signed in yet: the press signs in first, and a sign-in that connects at once (the
    // desktop's local service does) shows the leaderboards in the same press.
    if (!prefs->getBoolForKey("gplayconnected", false)) games->signIn();
    // The flag is read again because signIn() may have set it in the meantime. If it is still
    // false, this press opens nothing.
    if (prefs->getBoolForKey("gplayconnected", false)) {
        games->showAllLeaderboards();
        showLeaderboards();
    }
}

void Settings::showLeaderboards() {
    if (leaderboards_ || closing_) return;
    // The card hides the whole row, every button shown whole.
    engine::Rect row = leaderboardsButton_->getBoundingBox();
    // Hidden buttons got no position in init(), so counting them would stretch the rectangle
    // towards a place where nothing is shown.
    for (QxButton* b : {rateButton_, facebookButton_, twitterButton_})
        if (b->isVisible()) row = row.unionWithRect(b->getBoundingBox());
    auto panel = LeaderboardsPanel::create(row);
    if (!panel) return;
    panel->setCloseCallback([this] { closeLeaderboards(); });
    addChild(panel, kLeaderboardsZ);
    leaderboards_ = panel.get();
}

// The pointer is dropped at once although the card is still fading, because the card removes
// itself afterwards and the pointer would dangle. From here on the row's focus can engage again
// and a new card may open.
void Settings::closeLeaderboards() {
    if (!leaderboards_) return;
    leaderboards_->close();
    leaderboards_ = nullptr;
}

// The buttons' press callbacks ask this first; true means the press has been dealt with and its
// action must not run.
bool Settings::releasedWhileClosing(QxButton* button) {
    if (!closing_) return false;
    // Pressed before the panel began to close: lifting the finger brought the picture back,
    // so it fades out again, and the press does nothing while the panel goes.
    engine::Sprite* picture = button->getContentSprite();
    picture->stopAllActions();
    picture->runAction(engine::FadeTo::create(0.8f, 0));
    return true;
}

// closing_ is set before anything else, so a repeated press, a new card or the offline message is
// turned away from here on. The pictures fade in 0.8 s; the background waits that long and then
// fades for 1.4 s, so closeCallback_ is called after 2.2 s.
void Settings::onCloseButtonPress(QxButton*) {
    if (closing_) return;
    closing_ = true;
    closeLeaderboards();

    for (QxButton* b : {leaderboardsButton_, twitterButton_, facebookButton_, rateButton_, closeButton_}) {
        if (!b) continue;
        // A fade-in still running would switch the button back on halfway through closing.
        b->stopAllActionsByTag(kActivationTag);
        b->setActive(false);
        engine::Sprite* picture = b->getContentSprite();
        // A row button's activation runs on its picture and the close button's on the button, so
        // both have to be cleared.
        picture->stopAllActions();
        picture->runAction(engine::FadeTo::create(0.8f, 0));
    }
    if (accessOptions_) accessOptions_->close();
    if (accountOptions_) accountOptions_->close();
    if (noInternetLabel_) {
        noInternetLabel_->stopAllActions();
        noInternetLabel_->runAction(engine::FadeTo::create(0.8f, 0));
    }
    background_->stopAllActions();
    background_->runAction(engine::Sequence::create(engine::DelayTime::create(0.8f), engine::FadeTo::create(1.4f, 0),
                                                    engine::CallFunc::create([this] {
                                                        // The owner removes the panel in here.
                                                        auto cb = closeCallback_;
                                                        // The call goes through the copy because removing
                                                        // the panel can destroy closeCallback_ while it is
                                                        // still running.
                                                        if (cb) cb();
                                                    })));
}

// The label is made on the first call and reused afterwards; each call starts the flash under a
// tag by which others can tell that it is running. Nothing is shown during closing, when an
// existing label is already fading out.
void Settings::showNoInternetConnection() {
    if (closing_) return;
    const engine::Size size = getContentSize();
    if (!noInternetLabel_) {
        auto label = createNoInternetLabel(size);
        label->setAnchorPoint({0.5f, 0.5f});
        // Above the row it concerns: the options take the space under it.
        label->setPosition(size.width / 2, 0.64f * size.height);
        addChild(label);
        noInternetLabel_ = label.get();
    }
    flashNoInternetLabel(noInternetLabel_, kNoInternetActionTag);
}

} // namespace game
