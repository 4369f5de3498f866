/*
 * Turns the command line into an Options and holds the help text. parseOptions() walks the
 * arguments once, left to right, splits off a value joined to its flag, checks it and stores it.
 * Limits on a single value are tested inside that loop; rules between flags wait until after it,
 * because flags may come in any order. The first problem found puts a message in error and ends
 * the parse. The solver's flags are recognised, parsed and checked by functions of their own,
 * which share the same Options and error.
 */
#include "host/Options.h"

#include <charconv>
#include <optional>

#include "host/ServerUrl.h"
#include "host/InputScript.h"
#include "engine/base/Log.h"

namespace host {

namespace {
// Has to agree with the constant of the same name in host/LevelReplay.h, which bounds the levels a
// replay accepts, and with the "0 to 67" written out in the help text.
constexpr int kLevelCount = 68;
constexpr int kMaxSide = 16384;

// Reads the text as one number of type T, or gives nullopt. std::from_chars skips no spaces and
// takes no plus sign, and it takes a minus sign only when T is signed, so "-1" is a number for int
// but not for unsigned long. Range checks are left to the caller.
template <class T>
std::optional<T> wholeNumber(const std::string& text) {
    T v{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // A number too large for T comes back as an error code, not as a wrapped value. The end
    // pointer catches trailing text: for "12x" the parse succeeds with 12 but stops at the x, so
    // the whole text is refused.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty())
        return std::nullopt;
    return v;
}

// Splits at the first lower-case x: "1280x720" gives 1280 and 720. A second x falls into the
// height part and makes it fail, as does an empty side.
bool parseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos)
        return false;
    auto pw = wholeNumber<int>(text.substr(0, x));
    auto ph = wholeNumber<int>(text.substr(x + 1));
    // The optionals must be tested before they are read, so the null checks come first. Both sides
    // may be from 1 to 16384.
    if (!pw || !ph || *pw < 1 || *ph < 1 || *pw > kMaxSide || *ph > kMaxSide)
        return false;
    // Written only once both sides have passed, so a bad size leaves the caller's width and height
    // as they were.
    w = *pw;
    h = *ph;
    return true;
}
} // namespace

// Only the program name is filled in. The limits and defaults quoted here are plain text, so a
// change to a constant or a check has to be repeated by hand in the matching lines.
std::string helpText(const std::string& program) {
    return "Usage: " + program + " [options]\n"
           "\n"
           "Vellora: tap to launch the dots and strike every target.\n"
           "\n"
           "Playing:\n"
           "  Mouse, touch screen   the finger: press to launch the dots, hold to\n"
           "                        slow time\n"
           "  Space or Return       the finger too, pressed at the screen's centre\n"
           "                        in a level; on the other screens it presses the\n"
           "                        framed button (in the menu: play)\n"
           "  Arrow keys            frame a button of the menu, the season pages,\n"
           "                        the settings, the pause bar or the rating offer;\n"
           "                        a mouse move hides the frame\n"
           "  Escape or Backspace   back: the pause bar in a level; in the menu,\n"
           "                        close a panel or quit\n"
           "  F1                    the menu key\n"
           "  F11                   fullscreen on and off\n"
           "  Gamepad               A is Space, B back, Start the menu key; the\n"
           "                        d-pad and the left stick are the arrow keys\n"
           "\n"
           "Accessibility (in the settings; off until chosen; or --pref KEY=N):\n"
           "  Speed                 the whole game at 100, 85, 70 or 50 % (pace=85);\n"
           "                        every tap's window grows by as much\n"
           "  Scanning              one switch plays every screen: the frame steps by\n"
           "                        itself every 0.75 to 3 s (scanStep=1500, in ms),\n"
           "                        and Space, Return, a click or touch anywhere or\n"
           "                        a pad's A presses the framed control; in a level\n"
           "                        it is the finger, but the first step of each\n"
           "                        attempt frames the pause button (as does a hold\n"
           "                        of 1.5 s)\n"
           "  Slow motion           held, or a toggle: one press slows, the next\n"
           "                        lets go (slowToggle=1)\n"
           "  High contrast         paths, hints and controls at 3:1 or more, text at\n"
           "                        4.5:1, a ring on the drop that shoots first\n"
           "                        (highContrast=1)\n"
           "  Reduced motion        a softer completion and finale (reducedMotion=1;\n"
           "                        in a browser also prefers-reduced-motion)\n"
           "  Keys                  the tap, back and menu keys and pad buttons, in\n"
           "                        the settings or in keys.json in the data folder\n"
           "                        by SDL's names: {\"tap\": \"Z\", \"padTap\": \"x\"}\n"
           "  Speech                the screens, the framed control and a level won\n"
           "                        said through speech-dispatcher (speech=1); in\n"
           "                        a headless run noted in the dump\n"
           "  Text size             texts at 100, 125 or 150 % (textSize=150)\n"
           "  Mono sound            both sides hear the whole sound (mono=1)\n"
           "\n"
           "Window and headless:\n"
           "  --size WxH            screen size in pixels (default: as the window\n"
           "                        was left, or 1280x720), read once at start;\n"
           "                        narrower than 4:3 or wider than 21:9, the\n"
           "                        game is laid out at the nearest, between bars\n"
           "  --data-dir DIR        folder of the settings, the local scores and\n"
           "                        the window's state (default\n"
           "                        $XDG_DATA_HOME/vellora or ~/.local/share/vellora)\n"
           "  --seed N              seed of the random engine (default 1)\n"
           "  --pref KEY=VALUE      store a preference before start-up (repeatable)\n"
           "  --level INDEX         open the level at INDEX of the play order\n"
           "                        (0 to 67)\n"
           "  --menu                open the main menu\n"
           "  --input FILE          play the input script FILE; in a window at real\n"
           "                        speed, with the mouse and keys ignored until it\n"
           "                        ends (Escape stops it)\n"
           "  --frames N            frames to run, 60 a second, the background's\n"
           "                        counted too: a window closes by itself after\n"
           "                        the Nth (default: when it is closed); headless,\n"
           "                        600 (with --input at least 600 past the\n"
           "                        script's last event)\n"
           "  --verbose             also log what the game does (scores, messages,\n"
           "                        gamepads) on standard error\n"
           "  --games-server URL    play with a games server: every level completed\n"
           "                        is sent to it and proven there (kept for later\n"
           "                        runs; off: back to the local scores)\n"
           "\n"
           "Window only:\n"
           "  --fullscreen          start in fullscreen, laid out at the screen's\n"
           "                        own size\n"
           "  --record FILE         write the input played into FILE as an input\n"
           "                        script\n"
           "\n"
           "Headless (no window, no sound, frames as fast as possible):\n"
           "  --headless            run without a window\n"
           "  --dump FILE           write the scene, the service calls and the game\n"
           "                        state as JSON\n"
           "  --screenshot FILE@N   save frame N as a PNG (repeatable)\n"
           "  --monkey N            play N random events, checking after every\n"
           "                        frame that no progress is lost (in fresh\n"
           "                        temporary folders unless --data-dir is given)\n"
           "\n"
           "Solver (headless, each level in a fresh data folder of its own):\n"
           "  --solve INDEX|all     search taps that complete the level(s); one\n"
           "                        line per level\n"
           "  --solve-out DIR       write each solution to DIR/NNN.txt as an input\n"
           "                        script\n"
           "  --solve-seconds N     wall time one level may take (default 120, at\n"
           "                        most 1000000000)\n"
           "  --solve-frames N      no tap later than frame N of the level (default\n"
           "                        7200)\n"
           "  -j N, -jN             levels solved side by side (default: one per CPU\n"
           "                        this run may use)\n"
           "  --pace N              with --solve: play at N % of the game's speed\n"
           "                        (50 to 100)\n"
           "\n"
           "  --help                show this text\n"
           "  --version             show the version\n"
           "\n"
           "Input script, one event a line (X Y in window pixels from the top-left\n"
           "corner, # starts a comment):\n"
           "  FRAME down X Y [FORCE MAXFORCE]   FRAME move X Y [FORCE MAXFORCE]\n"
           "  FRAME up X Y   FRAME cancel   FRAME background   FRAME foreground\n"
           "  FRAME key back   FRAME key menu\n"
           "  FRAME key tap-down   FRAME key tap-up   (Space, Return or a pad's A)\n"
           "  FRAME key left   FRAME key right   FRAME key up   FRAME key down\n"
           "  FRAME hover   (the mouse moved with no button down)\n"
           "\n"
           "Exit status: 0 done, 1 the run failed (something it was to save or\n"
           "write is not saved, or --solve left a level unsolved), 2 a bad flag, a\n"
           "bad input script or an output path that cannot take a file.\n"
           "\n"
           "Messages go to standard error; a headless run and --solve print only\n"
           "their results on standard output.\n"
           "\n"
           "Files:\n"
           "  In the data folder ($XDG_DATA_HOME/vellora, ~/.local/share/vellora,\n"
           "  or --data-dir):\n"
           "  settings.json         the progress and the settings, enciphered; a\n"
           "                        damaged file is set aside as\n"
           "                        settings.json.corrupt-TIME (one that cannot be\n"
           "                        read now is left as it is, and the run saves\n"
           "                        nothing over it)\n"
           "  window.json           the window's size and fullscreen state, for the\n"
           "                        next start\n"
           "  games-server.json     the games server chosen with --games-server\n"
           "  server-account.json   the account on that server (its token: keep it\n"
           "                        private)\n"
           "  pending-wins.json     levels completed that wait for the server to\n"
           "                        prove them\n"
           "  vellora.lock          held while a copy of the game runs on the folder\n"
           "  vellora.socket        where a second start asks the running window to\n"
           "                        come to the front\n"
           "  games.json            the local scores and achievements\n"
           "  analytics.jsonl       what the game reports, one event a line\n"
           "\n"
           "Environment:\n"
           "  XDG_DATA_HOME         where the data folder is made (default\n"
           "                        ~/.local/share)\n"
           "  HOME                  the home folder, for the default data folder\n"
           "  VELLORA_RESOURCES     the folder of the game's pictures, sounds and\n"
           "                        fonts\n"
           "  VELLORA_ONLINE        1 or 0: the game is told it is online or offline\n"
           "  VELLORA_PREFS_KEY     32 hex digits: the key the settings are\n"
           "                        enciphered with\n"
           "  SDL_VIDEODRIVER       SDL's video driver; a window starts without X\n"
           "                        or Wayland only when this asks for SDL's\n"
           "                        offscreen or dummy driver\n"
           "  SDL_AUDIODRIVER       SDL's sound driver (dummy: silent)\n";
}

// Writes into o as it goes, so after Error some fields may already be changed and o should not be
// used for a run. A repeated flag overwrites its earlier value, except --screenshot and --pref,
// which add to a list. Help and Version return on the spot: "--help --bogus" shows the help, while
// "--bogus --help" is an error. Only Run means that the checks between flags below have passed
// too.
ParseResult parseOptions(int argc, char** argv, Options& o, std::string& error) {
    // These note that the flag itself was seen, whatever its value, so "--level 0" counts as given
    // just as "--level 5" does.
    bool sawFrames = false, sawLevel = false;
    // Starts at 1 because argv[0] is the program's name. The value lambda below also advances i
    // when a flag takes the next argument.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=' only, so "--pref=pace=85" becomes the flag --pref with the
            // value "pace=85", which the --pref branch then splits again.
            if (auto eq = arg.find('='); eq != std::string::npos) {
                // The value has to be copied out before arg is cut: eq is a position in the full
                // text, and eq + 1 would lie past the end of the shortened one.
                inlineValue = arg.substr(eq + 1);
                arg = arg.substr(0, eq);
            }
        } else if (arg.size() > 2 && arg.rfind("-j", 0) == 0) {
            // -j7 is -j 7, as getopt reads it.
            inlineValue = arg.substr(2);
            // From here both spellings look alike to the code below. A bare "-j" is only two
            // characters long, so it does not come this way and takes its number from the next
            // argument.
            arg = "-j";
        }
        auto flagOnly = [&]() {
            // A switch such as "--headless=0" is refused, since accepting it would turn on what
            // the user seems to turn off.
            if (inlineValue) {
                error = arg + " takes no value";
                return false;
            }
            return true;
        };
        // The value of a flag: after '=' or the next argument.
        auto value = [&](std::string& out) {
            // Tests whether there was an '=' and not whether text followed it: "--dump=" yields an
            // empty string and does not swallow the next argument. Branches that cannot use an
            // empty value refuse it themselves.
            if (inlineValue) {
                out = *inlineValue;
                return true;
            }
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            // Moves the loop's own i, captured by reference, so the value is not read again as a
            // flag on the next turn. It is taken as it stands, even when it begins with a dash.
            out = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "--help" || arg == "-h") {
            return ParseResult::Help;
        } else if (arg == "--version") {
            return ParseResult::Version;
        } else if (arg == "--headless") {
            if (!flagOnly())
                return ParseResult::Error;
            o.headless = true;
        } else if (arg == "--fullscreen") {
            if (!flagOnly())
                return ParseResult::Error;
            o.fullscreen = true;
        } else if (arg == "--verbose") {
            if (!flagOnly())
                return ParseResult::Error;
            o.verbose = true;
        } else if (arg == "--menu") {
            if (!flagOnly())
                return ParseResult::Error;
            o.launch.menu = true;
        } else if (arg == "--size") {
            if (!value(v))
                return ParseResult::Error;
            if (!parseSize(v, o.width, o.height)) {
                error = "--size: '" + engine::excerpt(v) + "' is not WIDTHxHEIGHT (1 to " + std::to_string(kMaxSide) + " pixels each)";
                return ParseResult::Error;
            }
            // Recorded apart from the numbers, so that an explicit 1280x720 can be told from the
            // same size used when none was asked for.
            o.sizeGiven = true;
        } else if (arg == "--frames") {
            if (!value(v))
                return ParseResult::Error;
            auto n = wholeNumber<unsigned long>(v);
            // The limit is the one input scripts have, 2147483647, so a run's length and a
            // script's frame numbers stay in the same range. Zero is accepted here.
            if (!n || *n > kMaxFrame) {
                error = "--frames: '" + engine::excerpt(v) + "' is not a whole number of frames up to " +
                        std::to_string(kMaxFrame);
                return ParseResult::Error;
            }
            o.frames = *n;
            sawFrames = true;
            // Goes out with the options, while sawFrames stays local to this function. The
            // screenshot check below uses it to tell a chosen length from the default.
            o.framesGiven = true;
        } else if (arg == "--monkey") {
            if (!value(v))
                return ParseResult::Error;
            auto n = wholeNumber<unsigned long>(v);
            // Zero is refused because o.monkey above 0 is what marks a monkey run further down; a
            // 0 let through would look like the flag had not been given.
            if (!n || *n < 1 || *n > kMaxFrame) {
                error = "--monkey: '" + engine::excerpt(v) + "' is not a number of events from 1 to " +
                        std::to_string(kMaxFrame);
                return ParseResult::Error;
            }
            o.monkey = *n;
        } else if (arg == "--seed") {
            if (!value(v))
                return ParseResult::Error;
            // The full 64-bit range is allowed: 18446744073709551615 passes and one more overflows
            // and is refused. A minus sign is refused too, as the type is unsigned.
            auto n = wholeNumber<uint64_t>(v);
            if (!n) {
                error = "--seed: '" + engine::excerpt(v) + "' is not a whole number";
                return ParseResult::Error;
            }
            o.seed = *n;
        } else if (arg == "--input" || arg == "--dump" || arg == "--data-dir" || arg == "--record") {
            if (!value(v))
                return ParseResult::Error;
            // An empty path has to be stopped here: the checks after the loop take an empty string
            // to mean that the flag was not given. The conditional below then picks the member
            // that belongs to the flag.
            if (v.empty()) {
                error = arg + " needs a non-empty value";
                return ParseResult::Error;
            }
            (arg == "--input" ? o.inputFile : arg == "--dump" ? o.dumpFile : arg == "--data-dir" ? o.dataDir
                                                                                                    : o.recordFile) = v;
        } else if (arg == "--games-server") {
            if (!value(v))
                return ParseResult::Error;
            // The word off is no address, so it skips the URL check and is stored as it is. Any
            // other value must pass serverUrlProblem(), whose non-empty answer is the message
            // shown.
            if (v != "off") {
                if (std::string problem = serverUrlProblem(v); !problem.empty()) {
                    error = "--games-server: " + problem;
                    return ParseResult::Error;
                }
            }
            o.gamesServer = v;
        } else if (arg == "--link-code") {
            if (!value(v))
                return ParseResult::Error;
            // A code is letters, digits, a dash and spaces: nothing else reaches the address it goes in.
            if (v.empty() || v.size() > 16 || v.find_first_not_of("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz- ") != std::string::npos) {
                error = "--link-code: '" + engine::excerpt(v) + "' is neither new nor a code such as 7KQ2-M9XD";
                return ParseResult::Error;
            }
            // Kept as typed, with its case, dashes and spaces. The word new passes the same test
            // as a code, being three letters.
            o.linkCode = v;
        } else if (arg == "--screenshot") {
            if (!value(v))
                return ParseResult::Error;
            auto at = v.rfind('@');
            // The npos test has to come first. npos + 1 wraps round to 0, so without it "120"
            // would be parsed whole and pass for a frame number with no file.
            auto frame = at == std::string::npos ? std::nullopt : wholeNumber<unsigned long>(v.substr(at + 1));
            // A position of 0 means there is no file name, as in "@5". Whether the run reaches the
            // frame is checked after the loop, since --frames may still follow.
            if (!frame || at == 0 || *frame > kMaxFrame) {
                error = "--screenshot: '" + engine::excerpt(v) + "' is not FILE@FRAME";
                return ParseResult::Error;
            }
            o.screenshots.push_back({v.substr(0, at), *frame});
        } else if (arg == "--pref") {
            if (!value(v))
                return ParseResult::Error;
            auto eq = v.find('=');
            // The key must not be empty, but the value may be, and it may contain further '='
            // signs: "a=b=c" stores "b=c" under "a".
            if (eq == std::string::npos || eq == 0) {
                error = "--pref: '" + engine::excerpt(v) + "' is not KEY=VALUE";
                return ParseResult::Error;
            }
            o.launch.prefs.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (arg == "--level") {
            if (!value(v))
                return ParseResult::Error;
            auto n = wholeNumber<int>(v);
            // Parsed as a signed int, so "-1" is read as a number and then stopped by the range
            // test. The indexes accepted are 0 to 67.
            if (!n || *n < 0 || *n >= kLevelCount) {
                error = "--level: '" + engine::excerpt(v) + "' is not a level index from 0 to " + std::to_string(kLevelCount - 1);
                return ParseResult::Error;
            }
            o.launch.level = *n;
            sawLevel = true;
        } else if (isSolveFlag(arg)) {
            // The order matters: when the value is missing, the || stops before parseSolveFlag()
            // and the message written by value() stands. For -j7 and -j 7 alike, arg is "-j" and v
            // is "7".
            if (!value(v) || !parseSolveFlag(arg, v, o.solve, error))
                return ParseResult::Error;
        } else {
            // Quotes argv[i] and not arg, because arg has lost anything after '='. No value was
            // taken on this path, so i still points at the unknown argument. Words without a dash
            // end up here as well.
            error = "unknown option '" + engine::excerpt(argv[i]) + "'";
            return ParseResult::Error;
        }
    }

    if (o.solve.requested && !checkSolveOptions(o, error))
        return ParseResult::Error;
    if (o.monkey > 0) {
        // Names the first clash in this order: with both --frames and --dump given, the message
        // speaks of --frames. A null pointer means no clash.
        const char* clash = sawFrames              ? "--frames"
                            : !o.inputFile.empty() ? "--input"
                            : !o.dumpFile.empty()  ? "--dump"
                            : !o.screenshots.empty() ? "--screenshot"
                            : o.solve.requested    ? "--solve"
                                                   : nullptr;
        if (!o.headless || clash) {
            // A missing --headless is reported before any clash. clash is joined to the text only
            // when headless is set, and in that case the condition above guarantees that it is not
            // null.
            error = o.headless ? std::string("--monkey cannot be used with ") + clash : "--monkey needs --headless";
            return ParseResult::Error;
        }
    }
    // Uses sawLevel and not the stored index, because the index alone does not say that the flag
    // was given.
    if (sawLevel && o.launch.menu) {
        error = "--level and --menu cannot be used together";
        return ParseResult::Error;
    }
    if (o.headless) {
        if (o.fullscreen || !o.recordFile.empty()) {
            // With both flags present the message names --fullscreen, as the conditional tests it
            // first.
            error = std::string(o.fullscreen ? "--fullscreen" : "--record") + " needs a window (drop --headless)";
            return ParseResult::Error;
        }
        // With a script and no --frames the length is the script's: the run checks that.
        for (const auto& s : o.screenshots)
            if ((o.framesGiven || o.inputFile.empty()) && s.frame >= o.frames) {
                // Frames count from 0, so a run of 600 frames ends with frame 599: "shot.png@599"
                // is accepted and "shot.png@600" is refused here. Without --frames and without a
                // script, the limit is the default already in o.frames.
                error = "--screenshot: frame " + std::to_string(s.frame) + " is past the last frame (" +
                        std::to_string(o.frames) + " frames run)";
                return ParseResult::Error;
            }
    } else {
        // These outputs exist only for headless runs. A --monkey without --headless never gets
        // this far, as it was refused above.
        const char* needsHeadless = !o.dumpFile.empty()       ? "--dump"
                                    : !o.screenshots.empty()    ? "--screenshot"
                                                                : nullptr;
        if (needsHeadless) {
            error = std::string(needsHeadless) + " needs --headless";
            return ParseResult::Error;
        }
    }
    return ParseResult::Run;
}

} // namespace host
