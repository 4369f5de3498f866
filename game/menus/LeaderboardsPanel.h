#pragma once
// On the desktop the games service has no screen of its own: this card shows what the
// local service keeps (the best "Levels completed" score and the chapter achievements in
// percent). Any tap closes it; the back key closes it through the settings panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"

namespace game {

class QxGesture;

class LeaderboardsPanel : public engine::Layer {
public:
    // cover: what the card must hide whole, in the panel's coordinates (the settings row it
    // opens over); the card is never smaller than its own share of the screen.
    static engine::Ref<LeaderboardsPanel> create(const engine::Rect& cover = engine::Rect::ZERO);
    ~LeaderboardsPanel() override;
    std::string getClassName() const override { return "LeaderboardsPanel"; }

    // Fades out and removes itself; a second call does nothing.
    void close();
    bool isClosing() const { return closing_; }
    // Told when a tap asks the panel to close (the owner forgets it, then calls close()).
    void setCloseCallback(std::function<void()> cb) { closeCallback_ = std::move(cb); }
    // The texts shown, top to bottom (tests and the dump read them).
    std::vector<std::string> getLines() const;
    engine::Sprite* getCard() const { return card_; }

protected:
    LeaderboardsPanel();
    bool init() override;

private:
    engine::Rect cover_;
    void addLine(const std::string& text, float y, const engine::Color3B& color, float fontSize);

    bool closing_ = false;
    engine::Sprite* dimmer_ = nullptr;
    engine::Sprite* card_ = nullptr;
    std::vector<engine::Label*> labels_;
    std::function<void()> closeCallback_;
    std::unique_ptr<QxGesture> gesture_;
};

} // namespace game
