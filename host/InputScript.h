#pragma once
// Input scripts: the player's input as text, one event a line, so a run can be replayed.
//   FRAME down X Y [FORCE MAXFORCE] | FRAME move X Y [FORCE MAXFORCE] | FRAME up X Y
//   FRAME cancel | FRAME key back | FRAME key menu | FRAME background | FRAME foreground
//   FRAME key tap-down | FRAME key tap-up | FRAME key left | FRAME key right
//   FRAME key up | FRAME key down | FRAME hover
// The tap key is Space, Return or a gamepad's A: held down it is the finger at the screen's
// centre in a level; on a screen with buttons it presses the one the arrow keys framed (play
// in the menu while none is framed). Hover is the mouse moved without a press: the frame goes.
// X and Y are window pixels from the top-left corner; '#' starts a comment. Frames never go
// backwards; events of one frame keep their order. The script knows one finger only (the
// game is played with one), finger 0.
#include <string>
#include <vector>

namespace host {

// No frame past this, and no run longer (2^31 - 1 frames, over a year of play): a larger
// number is a slip, and near the top of the counter a run's length would wrap.
constexpr unsigned long kMaxFrame = (1ul << 31) - 1;

struct InputEvent {
    enum class Kind { Down, Move, Up, Cancel, KeyBack, KeyMenu, Background, Foreground, KeyTapDown, KeyTapUp, KeyLeft,
                      KeyRight, KeyUp, KeyDown, Hover };
    unsigned long frame = 0;
    Kind kind = Kind::Down;
    float x = 0, y = 0;
    float force = 0, maxForce = 0;
};

// Parses a whole script; on a bad line returns false with error "NAME:LINE: what is wrong".
bool parseInputScript(const std::string& text, const std::string& name, std::vector<InputEvent>& out,
                      std::string& error);
// Far above any play (an hour of busy input is a few MB), far below what would hurt.
constexpr size_t kMaxScriptBytes = 32u << 20;
// Reads and parses a file; an unreadable file, one that is not a regular file (a folder, a
// pipe, a device) or one past kMaxScriptBytes is an error too ("NAME: ...").
bool loadInputScript(const std::string& path, std::vector<InputEvent>& out, std::string& error);

// One event as a script line (no newline); parseInputScript reads it back unchanged.
std::string formatInputEvent(const InputEvent& e);

} // namespace host
