#include "game/menus/AccessOptions.h"

#include <cstdio>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/access/AccessSettings.h"
#include "game/frame/SpaceDirector.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
constexpr engine::Color3B kTextTint{208, 193, 160};
constexpr float kFontSize = 20;
// Three options a line, two lines, below the row of pictures: near enough to each other that
// an arrow goes along a line before it goes up to the row, clear of the no-internet message.
constexpr float kLineHeights[] = {0.28f, 0.18f};
constexpr float kColumns[] = {0.25f, 0.5f, 0.75f};
constexpr float kMaxWidth = 0.24f; // of the screen's width
constexpr int kActivationTag = 1114;

std::string word(lang_key key) { return QxLanguage::getValue(key); }
std::string onOff(bool on) { return word(on ? KEY_ON : KEY_OFF); }

std::string seconds(int ms) {
    char text[16];
    std::snprintf(text, sizeof text,
                  ms % 1000 == 0  ? "%.0f s"
                  : ms % 100 == 0 ? "%.1f s"
                                  : "%.2f s",
                  static_cast<double>(ms) / 1000.0);
    return text;
}
} // namespace

AccessOptions::~AccessOptions() = default;

engine::Ref<AccessOptions> AccessOptions::create(const engine::Size& screen) {
    engine::Ref<AccessOptions> o(new AccessOptions());
    return o->initWithScreen(screen) ? o : engine::Ref<AccessOptions>();
}

bool AccessOptions::initWithScreen(const engine::Size& screen) {
    if (!engine::Node::init()) return false;
    screen_ = screen;
    setContentSize(screen);

    add(
        "speed", [] { return word(KEY_SPEED) + ": " + std::to_string(Access::get().pace) + " %"; },
        [] { Access::setPace(Access::nextPace(Access::get().pace)); });
    add(
        "scanning",
        [] {
            const int ms = Access::get().scanStepMs;
            return word(KEY_SCANNING) + ": " + (ms == 0 ? word(KEY_OFF) : seconds(ms));
        },
        [] { Access::setScanStep(Access::nextScanStep(Access::get().scanStepMs)); });
    add(
        "slow motion",
        [] { return word(KEY_SLOW_MOTION) + ": " + word(Access::get().slowToggle ? KEY_TOGGLE : KEY_HOLD); },
        [] { Access::setSlowToggle(!Access::get().slowToggle); });
    add(
        "high contrast", [] { return word(KEY_HIGH_CONTRAST) + ": " + onOff(Access::get().highContrast); },
        [] { Access::setHighContrast(!Access::get().highContrast); });
    add(
        "reduced motion", [] { return word(KEY_REDUCED_MOTION) + ": " + onOff(Access::get().reducedMotion); },
        [] { Access::setReducedMotion(!Access::get().reducedMotion); });
    add(
        "keys", [this] { return keysText(); }, [this] { chooseKeys(engine::KeyRole::Tap); });
    relabel();
    return true;
}

void AccessOptions::add(const char* name, std::function<std::string()> text, std::function<void()> press) {
    const size_t at = options_.size();
    auto label = engine::Label::createWithTTF("", QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(kFontSize));
    label->setColor(kTextTint);
    auto button = QxButton::createWithSize({kMaxWidth * screen_.width, 0.08f * screen_.height});
    button->setAnchorPoint({0.5f, 0.5f});
    button->setOpacity(0);
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    button->getContentSprite()->setOpacity(0);
    button->addChild(label);
    button->addNodeForOpacityPressType(label.get());
    button->setPosition(kColumns[at % 3] * screen_.width, kLineHeights[at / 3 % 2] * screen_.height);
    button->setActive(false);
    label->setOpacity(0);
    QxButton* raw = button.get();
    // As the row of pictures: in after half a second, pressable once fully shown.
    auto appear = engine::Sequence::create(engine::DelayTime::create(0.5f), engine::FadeTo::create(1.4f, 255),
                                           engine::CallFunc::create([raw] { raw->setActive(true); }));
    appear->setTag(kActivationTag);
    label->runAction(appear);
    button->setVoidTouchDownCallback([this, at] {
        if (closed_) return;
        // Any press lets a key choice that was waiting go.
        if (choosing_ != engine::KeyRole::None && options_[at].name != std::string("keys")) {
            choosing_ = engine::KeyRole::None;
            engine::KeyBindings::get().captureNext(nullptr);
        }
        options_[at].press();
        relabel();
    });
    addChild(button);
    options_.push_back({raw, label.get(), name, std::move(text), std::move(press)});
    buttons_.emplace_back(raw, name);
}

void AccessOptions::relabel() {
    for (Option& o : options_) {
        o.label->setString(o.text());
        const engine::Size text = o.label->getContentSize();
        const engine::Size box = o.button->getContentSize();
        // A long text in a long language is made smaller, never cut.
        const float fit = text.width > box.width ? box.width / text.width : 1.0f;
        o.label->setScale(fit);
        o.label->setAnchorPoint({0.5f, 0.5f});
        o.label->setPosition(box.width / 2, box.height / 2);
    }
}

std::string AccessOptions::textOf(const char* name) const {
    for (const Option& o : options_)
        if (o.name == std::string(name)) return o.label->getString();
    return "";
}

std::string AccessOptions::keysText() const {
    auto& bindings = engine::KeyBindings::get();
    auto roleWord = [](engine::KeyRole role) {
        return word(role == engine::KeyRole::Tap    ? KEY_ROLE_TAP
                    : role == engine::KeyRole::Back ? KEY_ROLE_BACK
                                                    : KEY_ROLE_MENU);
    };
    if (choosing_ != engine::KeyRole::None) return word(KEY_PRESS_KEY_FOR) + " " + roleWord(choosing_);
    // The keys as they are: the chosen one, or the role's own first key.
    auto keyOf = [&](engine::KeyRole role, const char* own) {
        const int chosen = bindings.chosenKey(role);
        return chosen == engine::KeyBindings::kNoKey ? std::string(own) : engine::KeyBindings::keyName(chosen);
    };
    return word(KEY_KEYS) + ": " + keyOf(engine::KeyRole::Tap, "Space") + " · " +
           keyOf(engine::KeyRole::Back, "Escape") + " · " + keyOf(engine::KeyRole::Menu, "F1");
}

void AccessOptions::chooseKeys(engine::KeyRole role) {
    choosing_ = role;
    if (role == engine::KeyRole::None) {
        engine::KeyBindings::get().captureNext(nullptr);
        relabel();
        return;
    }
    engine::KeyBindings::get().captureNext([this, role](int key, int button) {
        if (closed_) return;
        if (key != engine::KeyBindings::kNoKey) Access::chooseKey(role, key);
        if (button != engine::KeyBindings::kNoButton) Access::chooseButton(role, button);
        chooseKeys(role == engine::KeyRole::Tap    ? engine::KeyRole::Back
                   : role == engine::KeyRole::Back ? engine::KeyRole::Menu
                                                   : engine::KeyRole::None);
    });
    relabel();
}

void AccessOptions::close() {
    if (closed_) return;
    closed_ = true;
    choosing_ = engine::KeyRole::None;
    engine::KeyBindings::get().captureNext(nullptr);
    for (Option& o : options_) {
        o.button->setActive(false);
        o.label->stopAllActions();
        o.label->runAction(engine::FadeTo::create(0.8f, 0));
    }
}

void AccessOptions::onExit() {
    // A choice still waiting for a key ends with the panel.
    if (choosing_ != engine::KeyRole::None) engine::KeyBindings::get().captureNext(nullptr);
    choosing_ = engine::KeyRole::None;
    engine::Node::onExit();
}

} // namespace game
