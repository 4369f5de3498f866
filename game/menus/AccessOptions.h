#pragma once
// The settings panel's second part: the choices that open the game to more players, each a
// line of text that says its setting and steps it on when pressed (speed, scanning, slow
// motion, high contrast, reduced motion, keys). They fade in with the panel's row and are
// framed by the arrows and the scan like every other control.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/KeyBindings.h"
#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "game/toolkit/QxButton.h"

namespace game {

class AccessOptions : public engine::Node {
public:
    // screen: the panel's size; the options lie below its row of pictures.
    static engine::Ref<AccessOptions> create(const engine::Size& screen);
    ~AccessOptions() override;
    std::string getClassName() const override { return "AccessOptions"; }

    // The options in reading order, with their names (the focus, tests, the dump).
    const std::vector<std::pair<QxButton*, const char*>>& buttons() const { return buttons_; }
    // Each option's text as the player reads it now.
    std::string textOf(const char* name) const;
    // Presses stop and the options fade out (the panel closes).
    void close();
    bool isChoosingKey() const { return choosing_ != engine::KeyRole::None; }

    void onExit() override;

protected:
    AccessOptions() = default;
    bool initWithScreen(const engine::Size& screen);

private:
    struct Option {
        QxButton* button = nullptr;
        engine::Label* label = nullptr;
        const char* name = "";
        std::function<std::string()> text;
        std::function<void()> press;
    };
    void add(const char* name, std::function<std::string()> text, std::function<void()> press);
    void relabel();
    // The keys: the next key or pad button pressed becomes the tap's, then the back's, then
    // the menu's.
    void chooseKeys(engine::KeyRole role);
    std::string keysText() const;

    engine::Size screen_;
    std::vector<Option> options_;
    std::vector<std::pair<QxButton*, const char*>> buttons_;
    bool closed_ = false;
    engine::KeyRole choosing_ = engine::KeyRole::None;
    int grid_ = 0; // 0: the design's grid, else one of the larger texts' grids from 1
};

} // namespace game
