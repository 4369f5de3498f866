#pragma once
// Typed text for the one field that asks for it at a time (a player's name, a code). The host
// turns its platform's text input on while a field is open (SDL's text input in a window,
// the page's own text field in a browser, whose keyboard a phone then shows) and hands over
// what the player types; the field hears each change and how the typing ended.
#include <cstddef>
#include <functional>
#include <string>

namespace engine {

class TextEntry {
public:
    enum class Event { Changed, Done, Cancelled };
    using Sink = std::function<void(const std::string& text, Event event)>;
    struct Hooks {
        std::function<void(const std::string& text, size_t maxChars)> start;
        std::function<void()> stop;
    };

    static TextEntry& get();
    void setHooks(Hooks hooks) { hooks_ = std::move(hooks); }

    // A field opens with its text so far, at most maxChars code points; another open field
    // is cancelled first.
    void open(const std::string& text, size_t maxChars, Sink sink);
    // The field goes without a word (its screen closed).
    void close();
    bool isOpen() const { return static_cast<bool>(sink_); }
    const std::string& text() const { return text_; }

    // From the host. Typed text is appended while it fits; control characters and bytes that
    // are not UTF-8 are dropped.
    void type(const std::string& utf8);
    // The whole text at once (the browser's field keeps its own).
    void replace(const std::string& utf8);
    void erase(); // the last character
    void enter();
    void cancel();

private:
    void end(Event event);
    std::string text_;
    size_t max_ = 0;
    Sink sink_;
    Hooks hooks_;
};

// The code points of a UTF-8 text that can be typed: valid UTF-8, no control characters;
// at most max of them.
std::string typedText(const std::string& utf8, size_t max);
size_t codePoints(const std::string& utf8);

} // namespace engine
