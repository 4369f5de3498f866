#pragma once
// Speech: with it on, the game says where the player is. A screen that comes to the front
// ("Menu", "Settings", "Paused", a level's number and its hint as it begins), the control the key or scan
// frame lands on (a setting with its value, said again when pressed), and a level won. Said in
// the game's language through the host's voice (engine::Speech); nothing at all while off.
#include <string>

namespace game {

class Narrator {
public:
    Narrator() = delete;
    // Follows the screens every frame on the running director. Again after a director is made
    // anew; harmless twice.
    static void install();
    // A level was won: n is its number as the player counts them (1 to 68).
    static void levelCompleted(int n);
    // A message that shows for a moment ("No internet connection"), said as it stands.
    static void sayShown(const std::string& text);
    // What speech calls a framed control, by its name in the screen's focus ("play",
    // "level 3", "speed", ...), in the game's language.
    static std::string spokenName(const std::string& name);

private:
    static void update();
};

} // namespace game
