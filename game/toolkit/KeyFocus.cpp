#include "game/toolkit/KeyFocus.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/scene/Sprite.h"
#include "game/toolkit/QxButton.h"

namespace game {

namespace {
// Warm white: it reads on the dark backgrounds and on the pause bar alike.
constexpr engine::Color3B kFrameColor{255, 236, 190};
// The frame's line, as a share of the screen's shorter side, and its gap to the control.
constexpr float kLineShare = 0.006f;
constexpr float kGapLines = 1.5f;

// The keys were taken up at this count of the pointer's activity, on this dispatcher (a new
// director starts with the pointer's hand).
bool gKeysInUse = false;
unsigned long gPointerAtKeys = 0;
unsigned long gDispatcherAtKeys = 0;

const engine::EventDispatcher* dispatcher() { return engine::Director::getInstance()->getEventDispatcher(); }

bool shownUpTheTree(const engine::Node* n) {
    for (; n; n = n->getParent())
        if (!n->isVisible()) return false;
    return true;
}

// Four bars round a rectangle; it asks its focus where to stand every frame, so it follows a
// control that slides (the pause bar, a turning page).
class FocusFrame : public engine::Node {
public:
    static engine::Ref<FocusFrame> create(KeyFocus* owner) {
        engine::Ref<FocusFrame> f(new FocusFrame());
        f->owner_ = owner;
        f->build();
        return f;
    }
    std::string getClassName() const override { return "FocusFrame"; }
    void build() {
        for (auto& bar : bars_) {
            auto s = engine::Sprite::create();
            s->setAnchorPoint({0, 0});
            s->setColor(kFrameColor);
            addChild(s);
            bar = s.get();
        }
        scheduleUpdate();
    }
    void update(float) override {
        if (owner_) owner_->refresh();
    }
    void place(const engine::Rect& box, float line) {
        const float x0 = box.getMinX() - line, y0 = box.getMinY() - line;
        const float w = box.size.width + 2 * line, h = box.size.height + 2 * line;
        const engine::Rect rects[4] = {{x0, y0, w, line}, {x0, y0 + h - line, w, line}, {x0, y0, line, h},
                                       {x0 + w - line, y0, line, h}};
        for (int i = 0; i < 4; ++i) {
            bars_[i]->setTextureRect(engine::Rect(0, 0, rects[i].size.width, rects[i].size.height));
            bars_[i]->setPosition(rects[i].origin);
        }
    }
    void forget() { owner_ = nullptr; }

private:
    KeyFocus* owner_ = nullptr;
    engine::Sprite* bars_[4] = {};
};
} // namespace

bool KeyFocus::keysInUse() {
    return gKeysInUse && gDispatcherAtKeys == dispatcher()->serial() && gPointerAtKeys == dispatcher()->pointerActivity();
}

void KeyFocus::setKeysInUse(bool inUse) {
    gKeysInUse = inUse;
    gDispatcherAtKeys = dispatcher()->serial();
    gPointerAtKeys = dispatcher()->pointerActivity();
}

KeyFocus::~KeyFocus() {
    if (frame_) static_cast<FocusFrame*>(frame_.get())->forget();
}

void KeyFocus::clear() {
    items_.clear();
    current_ = 0;
    default_ = nullptr;
}

void KeyFocus::add(Item item) {
    if (!item.node) return;
    items_.push_back(std::move(item));
}

void KeyFocus::addButton(QxButton* button, std::string name) {
    if (!button) return;
    add({button, [button] { return button->isActive(); }, [button] { button->press(); }, std::move(name)});
}

void KeyFocus::addButtons(std::initializer_list<std::pair<QxButton*, const char*>> buttons) {
    for (const auto& [button, name] : buttons) addButton(button, name);
}

void KeyFocus::setDefault(engine::Node* node) {
    default_ = node;
    if (!keysInUse()) current_ = defaultIndex();
}

size_t KeyFocus::defaultIndex() const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].node == default_) return i;
    return 0;
}

bool KeyFocus::availableAt(size_t i) const {
    if (i >= items_.size()) return false;
    const Item& item = items_[i];
    if (!item.node->isRunning() || !shownUpTheTree(item.node)) return false;
    return !item.available || item.available();
}

engine::Rect KeyFocus::boxOf(engine::Node* node) const {
    std::vector<engine::Node*> shapes{node};
    // A button's frame goes round what it draws, not round its wider touch area.
    if (auto* button = dynamic_cast<QxButton*>(node)) {
        std::vector<engine::Node*> parts = button->framedParts();
        std::erase_if(parts, [](engine::Node* n) {
            return !n || n->getContentSize().width <= 0 || n->getContentSize().height <= 0;
        });
        if (!parts.empty()) shapes = parts;
    }
    engine::Rect box;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const engine::Size s = shapes[i]->getContentSize();
        const engine::Rect world = shapes[i]->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
        const engine::Rect local = host_->getWorldToNodeTransform().apply(world);
        box = i == 0 ? local : box.unionWithRect(local);
    }
    return box;
}

bool KeyFocus::move(engine::KeyCode direction) {
    if (!isEngaged() || items_.empty()) return false;
    if (!keysInUse()) {
        setKeysInUse(true);
        current_ = defaultIndex();
        if (availableAt(current_)) {
            ensureFrame();
            refresh();
            return true;
        }
        // The default cannot be pressed now: look for the nearest control from there.
    }
    engine::Vec2 dir;
    switch (direction) {
    case engine::KeyCode::Left: dir = {-1, 0}; break;
    case engine::KeyCode::Right: dir = {1, 0}; break;
    case engine::KeyCode::Up: dir = {0, 1}; break;
    case engine::KeyCode::Down: dir = {0, -1}; break;
    default: return false;
    }
    const engine::Rect from = boxOf(items_[std::min(current_, items_.size() - 1)].node);
    const engine::Vec2 at(from.getMidX(), from.getMidY());
    // A focus that cannot be pressed now (a dimmed arrow) may hand over to any control, but
    // the ones that way come first.
    const bool stranded = !availableAt(current_);
    size_t best = items_.size();
    float bestScore = std::numeric_limits<float>::max();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i == current_ || !availableAt(i)) continue;
        const engine::Rect box = boxOf(items_[i].node);
        const engine::Vec2 d(box.getMidX() - at.x, box.getMidY() - at.y);
        const float along = d.x * dir.x + d.y * dir.y;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        if (along <= 0.5f && !stranded) continue;
        // The nearest in line first: a step aside costs twice as much as a step ahead.
        float score = std::fabs(along) + 2 * across;
        if (along <= 0.5f) score += 1e6f;
        if (score < bestScore) {
            bestScore = score;
            best = i;
        }
    }
    if (best == items_.size()) {
        ensureFrame();
        refresh();
        return false;
    }
    current_ = best;
    ensureFrame();
    refresh();
    return true;
}

bool KeyFocus::step() {
    if (!isEngaged() || items_.empty()) return false;
    setKeysInUse(true);
    const size_t n = items_.size();
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = (current_ + k) % n;
        if (!availableAt(i)) continue;
        current_ = i;
        ensureFrame();
        refresh();
        return true;
    }
    return false;
}

void KeyFocus::handOver() {
    // The focused control went out of reach for good (a dimmed arrow at the last page): the
    // nearest one that can be pressed takes the frame.
    if (items_.empty()) return;
    const engine::Rect from = boxOf(items_[std::min(current_, items_.size() - 1)].node);
    size_t best = items_.size();
    float bestDistance = std::numeric_limits<float>::max();
    for (size_t i = 0; i < items_.size(); ++i) {
        if (i == current_ || !availableAt(i)) continue;
        const engine::Rect box = boxOf(items_[i].node);
        const float dx = box.getMidX() - from.getMidX(), dy = box.getMidY() - from.getMidY();
        const float distance = dx * dx + dy * dy;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    if (best < items_.size()) current_ = best;
}

bool KeyFocus::activate() {
    // Keys press only what a finger could: nothing while a screen changes.
    if (!isEngaged() || !engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled()) return false;
    if (!keysInUse()) current_ = defaultIndex();
    if (!availableAt(current_)) return false;
    auto action = items_[current_].activate;
    if (!action) return false;
    action();
    return true;
}

void KeyFocus::wake(bool toDefault) {
    if (toDefault) current_ = defaultIndex();
    if (keysInUse()) ensureFrame();
    refresh();
}

bool KeyFocus::isShown() const { return isEngaged() && keysInUse() && availableAt(current_); }

engine::Node* KeyFocus::focused() const { return current_ < items_.size() ? items_[current_].node : nullptr; }

std::string KeyFocus::focusedName() const { return current_ < items_.size() ? items_[current_].name : ""; }

void KeyFocus::ensureFrame() {
    if (frame_ || !host_) return;
    auto frame = FocusFrame::create(this);
    host_->addChild(frame, z_);
    frame_ = engine::Ref<engine::Node>(frame.get());
}

void KeyFocus::refresh() {
    if (!frame_) return;
    // The pointer took over: the focus goes back to where it rests.
    if (!keysInUse()) current_ = defaultIndex();
    else if (isEngaged() && !availableAt(current_) &&
             engine::Director::getInstance()->getEventDispatcher()->isTouchEnabled())
        handOver();
    const bool shown = isShown();
    frame_->setVisible(shown);
    if (!shown) return;
    const engine::Size screen = host_->getContentSize();
    const float line = std::max(1.0f, kLineShare * std::min(screen.width, screen.height));
    engine::Rect box = boxOf(items_[current_].node);
    const float gap = kGapLines * line;
    box = engine::Rect(box.getMinX() - gap, box.getMinY() - gap, box.size.width + 2 * gap, box.size.height + 2 * gap);
    static_cast<FocusFrame*>(frame_.get())->place(box, line);
}

} // namespace game
