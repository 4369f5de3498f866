#pragma once
// What the game says aloud for a player who cannot read the screen: the control a frame lands
// on, a screen that opens, a level begun or won. Every line is noted in the CallLog as service
// "speech" (so a headless run dumps what would have been said); a host that can speak (the
// desktop through the speech daemon, the browser through a live region of its page) gives a
// way to reach its voice, which is taken only while speech is on.
#include <functional>
#include <memory>
#include <string>

namespace engine {

// A host's voice. say() must return at once: a frame never waits for speech.
class SpeechOutput {
public:
    virtual ~SpeechOutput() = default;
    // language: the game's language as a two-letter code ("en", "fr", ...). A new line may cut
    // short the one before it: the player wants to hear where the frame is now.
    virtual void say(const std::string& text, const std::string& language) = 0;
    // What the voice has to tell the log since it was last asked ("" for nothing): a voice
    // that works on a thread of its own leaves the log to the game's thread.
    virtual std::string takeNote() { return ""; }
};

class Speech {
public:
    Speech() = delete;
    using Connector = std::function<std::unique_ptr<SpeechOutput>()>;
    // The host's way to its voice (none: lines are only noted). Replaces any voice in use.
    static void setConnector(Connector connector);
    // On: the voice is reached (at the first line said); off: it is let go and nothing is said.
    static void setEnabled(bool enabled);
    static bool enabled();
    // Noted and said, while speech is on; nothing at all while it is off.
    static void say(const std::string& text, const std::string& language);
    // Once a frame: what the voice has to tell goes to the log (once each).
    static void poll();
};

} // namespace engine
