#pragma once
// Play without a pointer: one screen's controls in reach of the arrow keys and a pad's d-pad
// or stick. The focused control wears a frame drawn in the screen's own points, so it grows
// and shrinks with the picture; Select (Return, Space, A) presses it. The frame shows once an
// arrow has been used and goes as soon as the mouse moves or a finger lands;
// while it is hidden the focus rests on the screen's default control, so a Select press
// does what it always did.
#include <functional>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "engine/base/Types.h"
#include "engine/core/Touch.h"
#include "engine/scene/Node.h"

namespace game {

class QxButton;

class KeyFocus {
public:
    struct Item {
        engine::Node* node = nullptr; // what the frame goes round (the screen owns it)
        // Whether it can take the focus now (a dimmed arrow or a locked level cannot).
        std::function<bool()> available;
        // What Select does on it; empty: the screen's own Select handling (a tap) applies.
        std::function<void()> activate;
        std::string name; // for tests and the dump
    };

    // host: the screen the frame is drawn on, at z order z. The focus lives as long as the
    // screen; it adds one child to the host, on first show only.
    KeyFocus(engine::Node* host, int z) : host_(host), z_(z) {}
    KeyFocus(const KeyFocus&) = delete;
    KeyFocus& operator=(const KeyFocus&) = delete;
    ~KeyFocus();

    void clear();
    void add(Item item);
    // A button: available while it is active and shown, activated as a finger lifted on it.
    void addButton(QxButton* button, std::string name);
    // Buttons in the order the screen shows them, each with its name.
    void addButtons(std::initializer_list<std::pair<QxButton*, const char*>> buttons);
    // The control the focus rests on while the frame is hidden, and starts from.
    void setDefault(engine::Node* node);

    // An arrow key: shows the frame where the focus is when it was hidden, otherwise moves it
    // to the nearest available control that way. False when nothing is that way.
    bool move(engine::KeyCode direction);
    // Scanning: the frame goes on to the next control that can be pressed, in the order the
    // screen gave them, back to the first after the last; shown at once. False when none can.
    bool step();
    // Select: presses the focused control. False when it has no action of its own (or is not
    // available), so that the screen's own handling goes on.
    bool activate();
    // The screen (re)opens: the focus goes back to the default control (or stays, when a
    // panel over it closed), framed at once when the keys are in use.
    void wake(bool toDefault = true);

    // Whether the screen's focus is in play (the pause bar is open, no panel lies above);
    // always, unless told.
    void setEngagedWhen(std::function<bool()> engaged) { engaged_ = std::move(engaged); }
    bool isEngaged() const { return !engaged_ || engaged_(); }
    // The frame is on screen: engaged, keys in use since the pointer was last touched, and
    // the focused control available.
    bool isShown() const;
    engine::Node* focused() const;
    std::string focusedName() const;
    const std::vector<Item>& items() const { return items_; }

    // Places the frame; called every frame by the frame itself while it exists.
    void refresh();

    // Whether the keys are in use across screens: set by arrows and the back key, cleared by
    // the pointer. Each screen's frame follows it.
    static bool keysInUse();
    static void setKeysInUse(bool inUse);

private:
    bool availableAt(size_t i) const;
    engine::Rect boxOf(engine::Node* node) const; // in the host's space
    void ensureFrame();
    void handOver();
    size_t defaultIndex() const;

    engine::Node* host_;
    int z_;
    std::vector<Item> items_;
    size_t current_ = 0;
    engine::Node* default_ = nullptr;
    std::function<bool()> engaged_;
    engine::Ref<engine::Node> frame_; // a child of the host
};

} // namespace game
