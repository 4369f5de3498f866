#pragma once
// The words the standard levels are written in. Each call makes one element, adds it to its
// parent (the level unless told otherwise) and registers it with the level, so that a recipe
// reads like the level's sheet: what stands where, at which size, walking how.
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/actions/ActionInterval.h"
#include "engine/base/Types.h"
#include "engine/scene/Sprite.h"
#include "game/gameplay/Aim.h"
#include "game/gameplay/Path.h"
#include "game/gameplay/Player.h"

namespace game {

class Level0;

namespace recipe {

// The level's size at the moment of asking, and fractions of it.
struct Screen {
    float w = 0, h = 0;
    explicit Screen(const Level0& level);
    engine::Vec2 at(float fx, float fy) const { return {fx * w, fy * h}; }
};

// The level's 16:9 play frame, for the levels that lay themselves out inside it.
struct PlayFrame {
    float w = 0, h = 0;
    engine::Sprite* node = nullptr; // the frame itself: parent of what is placed in it
    explicit PlayFrame(const Level0& level);
    engine::Vec2 at(float fx, float fy) const { return {fx * w, fy * h}; }
};

// Tracks. Each is added to parent (the level when null) at its position and registered.
Path* circleAt(Level0& level, float diameter, engine::Vec2 at, engine::Node* parent = nullptr);
// A line of the given length; rotation turns the node (90 stands it upright).
Path* lineAt(Level0& level, float length, engine::Vec2 at, float rotation = 0, engine::Node* parent = nullptr);
// A named shape at a scale, reduced to 0.75 on 4:3 screens like every standard shape.
Path* shapeAt(Level0& level, const std::string& name, float scale, engine::Vec2 at, engine::Node* parent = nullptr);
// The same, kept at full size on 4:3 screens.
Path* shapeAtNoAspect(Level0& level, const std::string& name, float scale, engine::Vec2 at,
                      engine::Node* parent = nullptr);

// How a player stands on its track and walks it. Unset fields keep the player's defaults.
struct Walk {
    int dot = -1;        // shape tracks: start on this dot
    float step = -1;     // circles and lines: start at this path step
    int stepIndex = -1;  // shape tracks: the walking index without moving the player
    float rotation = 0;
    float speed = 1;
    float rotationScale = 1;
    bool active = false; // armed: the next tap launches it
    std::optional<bool> autoRotate{}, cycleRound{}, stepUp{}, stepDown{}, instantJump{}, rotationReverse{};
    bool tailOnOwnPath = false;  // its own track is its tail path
    float tailLightTimeScale = 0; // 0: the default
    bool tailOnlyForMyPath = false;
    int type = Player::kDrop; // Player::kFireDrop flies on through every target it strikes
};

// A player of the level's size, child of parent (the track when null), walking track.
Player* walker(Level0& level, Path* track, const Walk& walk, engine::Node* parent = nullptr);
// Several players on one track, in the order given.
std::vector<Player*> walkers(Level0& level, Path* track, std::initializer_list<Walk> walks,
                             engine::Node* parent = nullptr);
// A circle with its players; the players are children of the level, as on most circle levels.
Path* circleWithPlayers(Level0& level, float diameter, engine::Vec2 at, std::initializer_list<Walk> walks);

// Targets.
Aim* aimAt(Level0& level, float radius, engine::Vec2 at, engine::Node* parent = nullptr);
// A row of targets of one radius.
std::vector<Aim*> aimRow(Level0& level, float radius, std::initializer_list<engine::Vec2> at,
                         engine::Node* parent = nullptr);

// An invisible node that carries what is added to it, so one action moves a group.
engine::Sprite* carrier(Level0& level, engine::Size size, engine::Vec2 at, engine::Node* parent = nullptr);

// A picture stacked from parts, bottom up: each part stands on the one before it, raised by
// below × the previous part's height plus above × its own height (and shifted by dx × the
// previous part's width).
struct Part {
    std::string shape;
    float below = 0, above = 0, dx = 0;
    int z = 0;
};
std::vector<Path*> stacked(Level0& level, float scale, engine::Vec2 bottom, std::initializer_list<Part> parts,
                           engine::Node* parent = nullptr);

// Runs the actions in turn on node, for ever.
void forever(engine::Node* node, std::initializer_list<engine::Ref<engine::FiniteTimeAction>> actions);
// The same for a list built in a loop.
void forever(engine::Node* node, const std::vector<engine::Ref<engine::FiniteTimeAction>>& actions);
// Rotations by the given angles in turn, for ever (a spinning or swaying node).
void spinForever(engine::Node* node, std::initializer_list<std::pair<float, float>> byAngleInSeconds);

} // namespace recipe
} // namespace game
