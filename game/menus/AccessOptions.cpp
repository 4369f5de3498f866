#include "game/menus/AccessOptions.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/access/AccessSettings.h"
#include "game/frame/SpaceDirector.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

namespace {
constexpr engine::Color3B kTextTint{208, 193, 160};
constexpr float kFontSize = 20;
// The options lie in a grid below the row of pictures, its lines near enough to each other
// that an arrow goes along a line before it goes up to the row. At the design's text size:
// three a line, three lines. Larger texts take whichever of
// the wider grids shows them largest in the space below the row (on a wide screen the height
// is what runs short); only where none holds them whole are they made smaller, never cut.
struct Grid {
    int columns;
    float width, gap; // of a column and between two, as shares of the screen's width
};
constexpr Grid kDesignGrid{3, 0.24f, 0.01f};
constexpr float kDesignLines[] = {0.28f, 0.18f, 0.08f};
constexpr Grid kLargerGrids[] = {{3, 0.3f, 0.025f}, {2, 0.45f, 0.03f}};
// Shares of the screen's height: the space below the row of pictures, from the row's foot
// down to the margin at the bottom; and a line's pitch in text heights, at most and at least.
constexpr float kBelowRowTop = 0.425f, kBottomMargin = 0.02f;
constexpr float kMostPitch = 1.8f, kLeastPitch = 1.1f;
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
    add(
        "speech", [] { return word(KEY_SPEECH) + ": " + onOff(Access::get().speech); },
        [] { Access::setSpeech(!Access::get().speech); });
    add(
        "text size", [] { return word(KEY_TEXT_SIZE) + ": " + std::to_string(Access::get().textSize) + " %"; },
        [] { Access::setTextSize(Access::nextTextSize(Access::get().textSize)); });
    add(
        "mono sound", [] { return word(KEY_MONO) + ": " + onOff(Access::get().mono); },
        [] { Access::setMono(!Access::get().mono); });
    relabel();
    return true;
}

void AccessOptions::add(const char* name, std::function<std::string()> text, std::function<void()> press) {
    const size_t at = options_.size();
    auto label = engine::Label::createWithTTF("", QxLanguage::getFontName(),
                                              SpaceDirector::getInstance()->getScaledFontSize(kFontSize));
    label->setColor(kTextTint);
    auto button = QxButton::createWithSize({kDesignGrid.width * screen_.width, 0.08f * screen_.height});
    button->setAnchorPoint({0.5f, 0.5f});
    button->setOpacity(0);
    button->pressType = BUTTON_PRESS_TYPE::OPACITY;
    button->getContentSprite()->setOpacity(0);
    button->addChild(label);
    button->addNodeForOpacityPressType(label.get());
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
    // The player's text size, taken up at once when it is the option pressed.
    const float size = SpaceDirector::getInstance()->getScaledFontSize(kFontSize);
    float tallest = 0;
    for (Option& o : options_) {
        o.label->setFontSize(size);
        o.label->setString(o.text());
        tallest = std::max(tallest, o.label->getContentSize().height);
    }
    const float W = screen_.width, H = screen_.height;
    const auto count = static_cast<int>(options_.size());
    auto linesOf = [count](const Grid& g) { return (count + g.columns - 1) / g.columns; };
    // The design's grid at its text size. Larger texts take the grid that shows them largest
    // in all: its lines as far apart as the space below the row lets them be (every text made
    // as much smaller as that asks), and each text no wider than its column (a long one made
    // smaller on its own, as at the design's size). The one with more columns on a tie.
    Grid grid = kDesignGrid;
    float scale = 1;
    grid_ = 0;
    if (Access::get().textSize > AccessSettings::kTextSizes.front() && tallest > 0) {
        float best = 0;
        for (size_t g = 0; g < std::size(kLargerGrids); ++g) {
            const Grid& candidate = kLargerGrids[g];
            const auto lines = static_cast<float>(linesOf(candidate));
            const float down =
                std::min(1.0f, (kBelowRowTop - kBottomMargin) * H / (tallest * (kLeastPitch * (lines - 1) + 1)));
            float shown = 0;
            for (const Option& o : options_) {
                const float w = o.label->getContentSize().width;
                shown += w > 0 ? std::min(down, candidate.width * W / w) : down;
            }
            if (shown > best + 1e-3f) {
                best = shown;
                scale = down;
                grid = candidate;
                grid_ = static_cast<int>(g) + 1;
            }
        }
    }
    const int lines = linesOf(grid);
    const float textHeight = tallest * scale;
    float top = 0, pitch = 0;
    if (grid_ != 0 && lines > 1) {
        top = kBelowRowTop * H - 0.6f * textHeight;
        const float room = (top - kBottomMargin * H - 0.6f * textHeight) / static_cast<float>(lines - 1);
        pitch = std::min(room, kMostPitch * textHeight);
    }
    for (int i = 0; i < count; ++i) {
        Option& o = options_[static_cast<size_t>(i)];
        const auto column = static_cast<float>(i % grid.columns);
        const int line = i / grid.columns;
        // Columns side by side about the middle, a column and a gap apart.
        const float x = 0.5f + (column - static_cast<float>(grid.columns - 1) / 2) * (grid.width + grid.gap);
        if (grid_ == 0) {
            o.button->setContentSize({grid.width * W, 0.08f * H});
            o.button->setPosition(x * W, kDesignLines[line % 3] * H);
        } else {
            o.button->setContentSize({grid.width * W, std::max(pitch, textHeight)});
            o.button->setPosition(x * W, top - static_cast<float>(line) * pitch);
        }
        const engine::Size text = o.label->getContentSize();
        const engine::Size box = o.button->getContentSize();
        // A long text in a long language is made smaller, never cut; larger texts alike.
        const float fit = text.width > box.width ? box.width / text.width : 1.0f;
        o.label->setScale(grid_ == 0 ? fit : std::min(scale, fit));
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
