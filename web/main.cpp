// The game in the browser. The page (web/page/) runs main() once it holds the browser's lock
// on the data folder and has read the folder from the browser's storage, with the picture's
// size and what to open: vellora --size WxH [--level INDEX | --menu]. From then on the
// browser calls the frame; the page's listeners call the vellora_* functions below.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include <emscripten.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"
#include "engine/core/Speech.h"
#include "game/access/AccessSettings.h"
#include "game/frame/SavedProgress.h"
#include "engine/core/TextEntry.h"
#include "host/ServerUrl.h"
#include "web/FetchExchange.h"
#include "web/WebHost.h"

namespace {
web::WebHost* theHost = nullptr;
unsigned long writesSeen = 0;

bool parseInt(const char* text, int& out) {
    const char* end = text + std::strlen(text);
    auto [p, ec] = std::from_chars(text, end, out);
    return ec == std::errc() && p == end;
}

// The few flags the page passes; anything else is the page's mistake and is said so.
bool parseArguments(int argc, char** argv, host::Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (arg == "--menu") {
            o.launch.menu = true;
        } else if (arg == "--games-server" && value) {
            // The page's ?server=URL, or "off"; checked as the desktop checks it.
            o.gamesServer = value;
            if (o.gamesServer != "off") {
                if (const std::string problem = host::serverUrlProblem(o.gamesServer); !problem.empty()) {
                    std::fprintf(stderr, "vellora: the games server %s cannot be used: %s\n", value, problem.c_str());
                    o.gamesServer.clear();
                }
            }
            ++i;
        } else if (arg == "--verbose") {
            o.verbose = true;
        } else if (arg == "--level" && value && parseInt(value, o.launch.level) && o.launch.level >= 0) {
            ++i;
        } else if (arg == "--size" && value) {
            const char* x = std::strchr(value, 'x');
            if (!x) return false;
            const std::string w(value, x);
            if (!parseInt(w.c_str(), o.width) || !parseInt(x + 1, o.height) || o.width <= 0 || o.height <= 0)
                return false;
            o.sizeGiven = true;
            ++i;
        } else {
            std::fprintf(stderr, "vellora: the page passed an unknown or incomplete flag: %s\n", arg.c_str());
            return false;
        }
    }
    return true;
}

// A field of the game takes typed text: the page shows its own text field (a phone's keyboard
// comes up for it) and hands its text back through vellora_text.
EM_JS(void, pageTextStart, (const char* text, int maxChars), {
    if (Module.velloraTextStart) Module.velloraTextStart(UTF8ToString(text), maxChars);
});
EM_JS(void, pageTextStop, (), { if (Module.velloraTextStop) Module.velloraTextStop(); });
EM_JS(void, pageDataWritten, (), { if (Module.velloraDataWritten) Module.velloraDataWritten(); });
EM_JS(void, pageGameEnded, (int started), { if (Module.velloraEnded) Module.velloraEnded(!!started); });
// The browser's own wish for less motion (prefers-reduced-motion); none where there is no
// such query (the tests under Node).
EM_JS(int, pagePrefersReducedMotion, (), {
    return (typeof matchMedia === 'function' && matchMedia('(prefers-reduced-motion: reduce)').matches) ? 1 : 0;
});

// Speech: the page's live region (#speech), which the player's screen reader reads out. Lines
// of one moment (a screen's name, then its framed control) are read together; a new moment
// replaces what was there. None under Node.
EM_JS(void, pageSay, (const char* text, const char* language), {
    if (typeof document === 'undefined') return;
    const region = document.getElementById('speech');
    if (!region) return;
    const now = Date.now();
    const line = UTF8ToString(text);
    const together = region.velloraAt !== undefined && now - region.velloraAt < 100;
    region.velloraAt = now;
    region.lang = UTF8ToString(language);
    // The same words again are news again: a reader reads only a change.
    region.velloraToggle = !region.velloraToggle;
    // (No escapes or empty quotes in here: the C++ compiler reads this text first.)
    const mark = String.fromCharCode(160);
    const was = region.textContent;
    region.textContent = (together ? (was.endsWith(mark) ? was.slice(0, -1) : was) + ". " : "") + line +
                         (region.velloraToggle ? "" : mark);
});

class PageVoice : public engine::SpeechOutput {
public:
    void say(const std::string& text, const std::string& language) override { pageSay(text.c_str(), language.c_str()); }
};

// What the browser's frames cost the game, for the benchmark.
unsigned long browserFrames = 0;
double workMs = 0;

void tick() {
    if (!theHost) return;
    const double began = emscripten_get_now();
    // Followed as the player changes it, once a second.
    if (browserFrames % 60 == 0) game::Access::setHostReducedMotion(pagePrefersReducedMotion() != 0);
    theHost->frame(began / 1000.0);
    workMs += emscripten_get_now() - began;
    ++browserFrames;
    // What a frame saved goes on to the browser's storage at once.
    if (const unsigned long writes = engine::atomicWriteCount(); writes != writesSeen) {
        writesSeen = writes;
        pageDataWritten();
    }
    if (theHost->ended()) {
        emscripten_cancel_main_loop();
        pageGameEnded(1);
    }
}
} // namespace

extern "C" {
EMSCRIPTEN_KEEPALIVE void vellora_pointer(int kind, int id, float x, float y, float force, float maxForce) {
    if (theHost && kind >= 0 && kind <= 3) theHost->pointer(static_cast<web::PointerKind>(kind), id, x, y, force, maxForce);
}
EMSCRIPTEN_KEEPALIVE void vellora_visibility(int visible) {
    if (theHost) theHost->visibility(visible != 0);
}
// The game's state as JSON, valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vellora_state() {
    static std::string text;
    text = theHost ? theHost->stateJson() : "{}";
    return text.c_str();
}
// Before each save the page puts the settings file as the browser's storage holds it now
// (another tab may have written it since this one read it) here; the larger "completed" is
// kept. 1 when this copy's progress rose (it is written to the data folder at once).
EMSCRIPTEN_KEEPALIVE int vellora_keep_stored_progress() {
    return game::keepLargerCompleted("/tmp/vellora-stored-settings.json") ? 1 : 0;
}
// The file of the font the stored language draws with, which the page fetches before the
// game starts when it is one fetched only on demand. Callable before main().
EMSCRIPTEN_KEEPALIVE const char* vellora_font_to_fetch() {
    static std::string path;
    path = "/Resources/" + game::storedLanguageFont("/data/settings.json");
    return path.c_str();
}
// Plays an input script from the next frame on (the benchmark reaches a finale so): an empty
// string when it was taken, else why not; valid until the next call.
EMSCRIPTEN_KEEPALIVE const char* vellora_play(const char* script) {
    static std::string error;
    error.clear();
    if (!theHost) error = "the game is not running";
    else if (!theHost->play(script ? script : "", error) && error.empty()) error = "the script was refused";
    return error.c_str();
}
// The page's text field: what it holds now (kind 0), its end with Return (1) or Escape (2).
EMSCRIPTEN_KEEPALIVE void vellora_text(int kind, const char* text) {
    auto& entry = engine::TextEntry::get();
    if (!entry.isOpen()) return;
    entry.replace(text ? text : "");
    if (kind == 1) entry.enter();
    if (kind == 2) entry.cancel();
}
// The browser frames so far and the milliseconds the game worked in them, as JSON.
EMSCRIPTEN_KEEPALIVE const char* vellora_timing() {
    static std::string text;
    text = "{\"frames\":" + std::to_string(browserFrames) + ",\"workMs\":" + std::to_string(workMs) + "}";
    return text.c_str();
}
}

int main(int argc, char** argv) {
    host::Options options;
    options.dataDir = "/data";
    if (!parseArguments(argc, argv, options)) {
        pageGameEnded(0);
        return 2;
    }
    engine::setLogVerbose(options.verbose);
    host::setExchangeFactory(web::makeFetchExchange);
    engine::TextEntry::get().setHooks({[](const std::string& text, size_t max) {
                                           pageTextStart(text.c_str(), static_cast<int>(max));
                                       },
                                       [] { pageTextStop(); }});
    // The loop first: the renderer's vertical sync sets the loop's timing as it is made.
    emscripten_set_main_loop(tick, 0, 0);
    engine::Speech::setConnector([] { return std::make_unique<PageVoice>(); });
    theHost = new web::WebHost; // lives as long as the page
    if (!theHost->start(options)) {
        emscripten_cancel_main_loop();
        pageGameEnded(0);
        return 1;
    }
    return 0;
}
