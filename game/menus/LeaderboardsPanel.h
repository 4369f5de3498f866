#pragma once
// On the desktop the games service has no screen of its own: this card shows what the
// local service keeps (the best "Levels completed" score and the chapter achievements in
// percent), or, with a games server, the board of every player: the top hundred, a few at a
// time, this player's row always in sight, and their rank of all players. It says when the
// server is awaited or does not answer. Any tap closes it (with a server, one that does not
// drag the rows); the back key closes it through the settings panel.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "services/GamesService.h"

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
    // With a server: the rows move by this many (the arrows, a drag), within the top.
    void scroll(int rows);
    int firstRow() const { return first_; }
    static constexpr int kRows = 8; // rows in sight at once

    void update(float dt) override;

protected:
    LeaderboardsPanel();
    bool init() override;

private:
    engine::Rect cover_;
    engine::Label* addLine(const std::string& text, float y, const engine::Color3B& color, float fontSize);
    void initLocal(float H);
    void initServer(float W, float H);
    // Puts what the server said last in the rows and lines.
    void showBoard();

    struct Row {
        engine::Label* rank = nullptr;
        engine::Label* left = nullptr;  // the name
        engine::Label* right = nullptr; // levels completed
    };
    bool server_ = false;
    services::OnlineBoard shown_;
    int first_ = 0;
    float rowWidth_ = 0;
    std::vector<Row> rows_;
    engine::Label* subtitle_ = nullptr;
    engine::Label* note_ = nullptr; // waiting, offline, or the rank
    engine::Label* chapters_ = nullptr;
    float dragFrom_ = 0;
    bool dragged_ = false;

    bool closing_ = false;
    engine::Sprite* dimmer_ = nullptr;
    engine::Sprite* card_ = nullptr;
    std::vector<engine::Label*> labels_;
    std::function<void()> closeCallback_;
    std::unique_ptr<QxGesture> gesture_;
};

} // namespace game
