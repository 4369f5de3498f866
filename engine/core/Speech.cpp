/*
 * Notes each line of speech in the call log and the ordinary log, then passes it to the host's
 * voice if there is one. The voice, its connector and the on/off switch share one static state,
 * and poll() brings the voice's own notes back to the log.
 */
#include "engine/core/Speech.h"

#include "engine/base/Log.h"
#include "engine/core/CallLog.h"

namespace engine {

namespace {
struct State {
    Speech::Connector connector;
    std::unique_ptr<SpeechOutput> voice;
    bool enabled = false;
    bool tried = false; // the connector was asked since speech came on
};
State& state() {
    static State s;
    return s;
}
} // namespace

void Speech::setConnector(Connector connector) {
    State& s = state();
    s.voice.reset();
    s.tried = false;
    s.connector = std::move(connector);
}

void Speech::setEnabled(bool enabled) {
    State& s = state();
    if (s.enabled == enabled) return;
    s.enabled = enabled;
    if (!enabled) {
        s.voice.reset();
        s.tried = false;
    }
}

bool Speech::enabled() { return state().enabled; }

void Speech::say(const std::string& text, const std::string& language) {
    State& s = state();
    if (!s.enabled || text.empty()) return;
    CallLog::instance().record("speech", "say", {text});
    logInfo("says: " + text);
    if (!s.tried) {
        // Set before asking, so a connector that yields no voice is not asked again for each line;
        // switching speech off or setting a connector clears it.
        s.tried = true;
        if (s.connector) s.voice = s.connector();
    }
    if (s.voice) s.voice->say(text, language);
}

void Speech::poll() {
    State& s = state();
    if (!s.voice) return;
    if (const std::string note = s.voice->takeNote(); !note.empty()) logOnce(note);
}

} // namespace engine
