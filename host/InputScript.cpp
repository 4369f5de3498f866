/*
 * Turns the text of an input script into a list of events in frame order, and turns a single event
 * back into a line of the same form. loadInputScript reads the file and hands its text to
 * parseInputScript, which cuts it into lines and words, reads the frame itself and leaves the rest
 * of the line to parseEvent. The first bad line ends the parse with a message that gives the
 * script's name and line number. formatInputEvent is the reverse path, so a new kind of event
 * needs its word in both parseEvent and formatInputEvent, or a recorded line will not read back.
 */
#include "host/InputScript.h"

#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <utility>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"

namespace host {

namespace {
using Kind = InputEvent::Kind;

// Splits at any run of white space, so the CR that a CR LF line keeps after getline vanishes here.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    std::istringstream in(line);
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Returns nothing unless the whole word is one finite decimal. The character check alone is not
// enough: "1-2" passes it, but the parse stops after the 1 and the end test refuses the word.
std::optional<float> number(const std::string& w) {
    // strtof would read "nan", "inf" and hex floats; a script has plain decimals.
    if (w.empty() || w.find_first_not_of("+-.0123456789eE") != std::string::npos)
        return std::nullopt;
    float v = 0;
#if __cpp_lib_to_chars >= 201611L
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size() || !std::isfinite(v))
        return std::nullopt;
#else
    // A library without floating-point from_chars (the browser build's): strtof reads the
    // same decimals, but also a leading '+', which from_chars refuses.
    if (w[0] == '+')
        return std::nullopt;
    char* end = nullptr;
    // strtof sets errno only on failure, so an ERANGE left by an earlier call would make a good
    // number look out of range.
    errno = 0;
    v = std::strtof(w.c_str(), &end);
    if (errno == ERANGE || end != w.c_str() + w.size() || !std::isfinite(v))
        return std::nullopt;
#endif
    return v;
}

// Parses one line's words after the frame; returns "" or what is wrong.
std::string parseEvent(const std::vector<std::string>& w, InputEvent& e) {
    const std::string& name = w[1];
    // The caller has already refused lines of fewer than two words; without that this unsigned
    // subtraction would wrap round.
    size_t args = w.size() - 2;
    auto coords = [&](bool forceAllowed) -> std::string {
        // FORCE and MAXFORCE come as a pair or not at all: "5 down 10 20 1" has three values and
        // is refused.
        bool ok = args == 2 || (forceAllowed && args == 4);
        if (!ok)
            return name + " needs X Y" + (forceAllowed ? " [FORCE MAXFORCE]" : "") + ", got " +
                   std::to_string(args) + " value" + (args == 1 ? "" : "s");
        const char* labels[] = {"X", "Y", "FORCE", "MAXFORCE"};
        float* into[] = {&e.x, &e.y, &e.force, &e.maxForce};
        for (size_t i = 0; i < args; ++i) {
            auto v = number(w[2 + i]);
            if (!v)
                return std::string(labels[i]) + " '" + engine::excerpt(w[2 + i]) + "' is not a number";
            // Only the two forces must not be negative; X and Y may be.
            if (i >= 2 && *v < 0)
                return std::string(labels[i]) + " '" + engine::excerpt(w[2 + i]) + "' is negative";
            *into[i] = *v;
        }
        return "";
    };
    auto noArgs = [&](Kind k) -> std::string {
        e.kind = k;
        return args == 0 ? "" : name + " takes nothing after it";
    };
    if (name == "down") {
        e.kind = Kind::Down;
        return coords(true);
    }
    if (name == "move") {
        e.kind = Kind::Move;
        return coords(true);
    }
    if (name == "up") {
        e.kind = Kind::Up;
        return coords(false);
    }
    if (name == "cancel")
        return noArgs(Kind::Cancel);
    if (name == "background")
        return noArgs(Kind::Background);
    if (name == "foreground")
        return noArgs(Kind::Foreground);
    if (name == "hover")
        return noArgs(Kind::Hover);
    if (name == "key") {
        static const std::pair<const char*, Kind> keys[] = {
            {"back", Kind::KeyBack}, {"menu", Kind::KeyMenu},   {"tap-down", Kind::KeyTapDown},
            {"tap-up", Kind::KeyTapUp}, {"left", Kind::KeyLeft}, {"right", Kind::KeyRight},
            {"up", Kind::KeyUp},     {"down", Kind::KeyDown}};
        if (args != 1)
            return "key needs one of: back, menu, tap-down, tap-up, left, right, up, down";
        for (const auto& [word, kind] : keys)
            if (w[2] == word) {
                e.kind = kind;
                return "";
            }
        return "unknown key '" + engine::excerpt(w[2]) + "' (back, menu, tap-down, tap-up, left, right, up or down)";
    }
    return "unknown event '" + engine::excerpt(name) +
           "' (down, move, up, cancel, key, hover, background or foreground)";
}

// The shortest text that reads back as the same float, so a replay is exact.
std::string numberText(float v) {
    char buf[32];
#if __cpp_lib_to_chars >= 201611L
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
    return ec == std::errc() ? std::string(buf, end) : "0";
#else
    // The fewest significant digits that read back as v (the browser build's library has no
    // floating-point to_chars).
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(buf, sizeof buf, "%.*g", digits, static_cast<double>(v));
        if (std::strtof(buf, nullptr) == v) break;
    }
    return buf;
#endif
}
} // namespace

// On failure out keeps what it held, since events are gathered apart and moved over only at the
// end. A text with nothing but blank lines and comments succeeds with an empty list.
bool parseInputScript(const std::string& text, const std::string& name, std::vector<InputEvent>& out,
                      std::string& error) {
    std::vector<InputEvent> events;
    // A line ends at LF, CR LF or a lone CR (an old Mac editor's): a script saved with CRs only
    // read as one long comment and played nothing.
    std::string lines = text;
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == '\r' && (i + 1 == lines.size() || lines[i + 1] != '\n'))
            lines[i] = '\n';
    std::istringstream in(lines);
    unsigned long lastFrame = 0;
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        // Blank and comment lines count too, so the number in an error matches the line an editor
        // shows.
        ++lineNo;
        if (auto hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        auto w = words(line);
        if (w.empty())
            continue;
        auto fail = [&](const std::string& what) {
            error = name + ":" + std::to_string(lineNo) + ": " + what;
            return false;
        };
        InputEvent e;
        const std::string& f = w[0];
        auto [end, ec] = std::from_chars(f.data(), f.data() + f.size(), e.frame);
        // Too big for the type and above kMaxFrame get the same message. A word such as "12x"
        // parses as 12 but stops short of its end, so it falls through to the next test.
        if (ec == std::errc::result_out_of_range || (ec == std::errc() && end == f.data() + f.size() && e.frame > kMaxFrame))
            return fail("frame '" + engine::excerpt(f) + "' is past the last frame a script may use (" +
                        std::to_string(kMaxFrame) + ")");
        if (ec != std::errc() || end != f.data() + f.size())
            return fail("frame '" + engine::excerpt(f) + "' is not a whole number");
        if (w.size() < 2)
            return fail("frame " + engine::excerpt(f) + " has no event");
        // Equal frames are fine and keep their file order. A falling frame must be refused:
        // runFrames plays events only while the next one's frame equals the current frame, so a 5
        // after a 10 would never match and would hold back all events behind it. runHeadless also
        // takes the last event's frame as the script's end.
        if (e.frame < lastFrame)
            return fail("frame " + std::to_string(e.frame) + " comes after frame " + std::to_string(lastFrame));
        if (std::string what = parseEvent(w, e); !what.empty())
            return fail(what);
        lastFrame = e.frame;
        events.push_back(e);
    }
    out = std::move(events);
    return true;
}

bool loadInputScript(const std::string& path, std::vector<InputEvent>& out, std::string& error) {
    // A regular file of a sane size only: a pipe would hang the run before it starts, a
    // device such as /dev/zero would fill the memory.
    std::string text, why;
    switch (engine::readKeptFile(path, kMaxScriptBytes, text, why)) {
    case engine::KeptFileRead::Missing:
        error = path + ": cannot read the input script (" + std::strerror(ENOENT) + "); check the file's name";
        return false;
    case engine::KeptFileRead::Refused:
    case engine::KeptFileRead::Unreadable:
        error = path + ": the input script " + why;
        return false;
    case engine::KeptFileRead::Ok: break;
    }
    // The path doubles as the script's name, so errors read path:line: message.
    return parseInputScript(text, path, out, error);
}

// The line has no line break at its end; adding one is up to the caller.
std::string formatInputEvent(const InputEvent& e) {
    std::string s = std::to_string(e.frame) + " ";
    auto coords = [&](bool withForce) {
        s += numberText(e.x) + " " + numberText(e.y);
        // One non-zero force writes both, because the parser takes two or four values, never
        // three.
        if (withForce && (e.force != 0 || e.maxForce != 0))
            s += " " + numberText(e.force) + " " + numberText(e.maxForce);
    };
    switch (e.kind) {
    case Kind::Down: s += "down "; coords(true); break;
    case Kind::Move: s += "move "; coords(true); break;
    // No forces here, even if the event carries them: the parser refuses an "up" with more than X
    // and Y.
    case Kind::Up: s += "up "; coords(false); break;
    case Kind::Cancel: s += "cancel"; break;
    case Kind::KeyBack: s += "key back"; break;
    case Kind::KeyMenu: s += "key menu"; break;
    case Kind::Background: s += "background"; break;
    case Kind::Foreground: s += "foreground"; break;
    case Kind::KeyTapDown: s += "key tap-down"; break;
    case Kind::KeyTapUp: s += "key tap-up"; break;
    case Kind::KeyLeft: s += "key left"; break;
    case Kind::KeyRight: s += "key right"; break;
    case Kind::KeyUp: s += "key up"; break;
    case Kind::KeyDown: s += "key down"; break;
    case Kind::Hover: s += "hover"; break;
    }
    return s;
}

} // namespace host
