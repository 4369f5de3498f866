#pragma once
// The settings panel's part for a games server (shown only when one is chosen): the player's
// display name, typed; a link code to show for another device, or one from another device to
// type; and "delete my account", which asks first. A line under them says what the server
// answered, in the player's language.
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/Label.h"
#include "engine/scene/Node.h"
#include "game/toolkit/QxButton.h"
#include "services/GamesService.h"

namespace game {

class AccountOptions : public engine::Node {
public:
    static engine::Ref<AccountOptions> create(const engine::Size& screen);
    ~AccountOptions() override;
    std::string getClassName() const override { return "AccountOptions"; }

    // The controls in reading order with their names (the focus, tests, the dump); "yes" and
    // "no" only while a deletion is asked about.
    const std::vector<std::pair<QxButton*, const char*>>& buttons() const { return buttons_; }
    std::string textOf(const char* name) const;
    // What the line under the controls says now, and the text being typed ("" none).
    std::string message() const { return message_->getString(); }
    std::string typing() const { return typed_->getString(); }
    bool isTyping() const { return typing_ != Typing::None; }
    bool isConfirming() const { return confirming_; }
    void close();

    void update(float dt) override;
    void onExit() override;

    static constexpr size_t kMaxName = 24;

protected:
    AccountOptions() = default;
    bool initWithScreen(const engine::Size& screen);

private:
    enum class Typing { None, Name, Code };
    QxButton* add(const char* name, float x, float y, float width, std::function<void()> press);
    void relabel();
    void type(Typing what);
    void confirm(bool on);
    void say(const std::string& text);
    // The field's text as shown, with a caret.
    void showTyped(const std::string& text);
    std::string outcomeText(const services::OnlineAccount& a) const;

    struct Option {
        QxButton* button = nullptr;
        engine::Label* label = nullptr;
        const char* name = "";
    };
    engine::Size screen_;
    std::vector<Option> options_;
    std::vector<std::pair<QxButton*, const char*>> buttons_;
    engine::Label* message_ = nullptr;
    engine::Label* typed_ = nullptr;
    Typing typing_ = Typing::None;
    bool confirming_ = false;
    bool asked_ = false; // the line follows the server's answers once the player asked for something
    services::OnlineAccount seen_;
    bool closed_ = false;
};

} // namespace game
