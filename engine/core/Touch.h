#pragma once
#include "engine/base/Types.h"

namespace engine {

// One finger. Locations in points, y up, in the scene's space.
struct Touch {
    int id = 0;
    Vec2 location;
    Vec2 previousLocation;
    Vec2 startLocation;
    float force = 0;
    float maxForce = 0;
    Vec2 getLocation() const { return location; }
    Vec2 getPreviousLocation() const { return previousLocation; }
    Vec2 getStartLocation() const { return startLocation; }
    Vec2 getDelta() const { return location - previousLocation; }
    int getID() const { return id; }
    float getCurrentForce() const { return force; }
    float getMaxForce() const { return maxForce; }
};

// The keys a game hears. Back and Menu are a phone's keys, heard on release. Select (Space,
// Return, a gamepad's A) is heard pressed and released; the four arrows (a pad's d-pad and
// stick) when pressed.
enum class KeyCode { Back, Menu, Select, Left, Right, Up, Down };

} // namespace engine
