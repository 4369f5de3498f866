// The second season's last stretch before the mountain, play positions 44 to 51.
#include <array>
#include <cmath>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Math.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/PathData.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {

using engine::Vec2;
using namespace recipe;

constexpr float kDegrees = 3.14159265358979f / 180.0f;

// A point at a distance from a centre in a direction (0 up, clockwise), as the engine turns nodes.
Vec2 around(Vec2 centre, float angle, float distance) {
    return centre + Vec2(engine::math::sin(angle * kDegrees) * distance, engine::math::cos(angle * kDegrees) * distance);
}

// Where the shape file's origin lies from the path's position (its bounding box's centre), so
// that parts of one drawing, each boxed on its own, can be put back together.
Vec2 fileOrigin(const Path& path) {
    const PathData* data = path.getPathData();
    if (!data || data->points.empty() || path.points().empty()) return {};
    const engine::Size size = path.getContentSize();
    const Vec2 first = data->points.front() * path.getPathScale();
    return path.points().front() - first - Vec2(size.width * 0.5f, size.height * 0.5f);
}

bool narrowScreen() { return SpaceDirector::getInstance()->isAspectRatio4to3(); }

// ---- id 29 (position 44) ----
// Five nested threes sway together on one carrier above a smile of targets; each three has its
// own drop, the middle one armed.
struct NestedThrees {
    Vec2 at{0.5f, 0.6f};
    std::array<float, 5> scales{1.0f, 0.9f, 0.8f, 0.7f, 0.6f};
    // One drop to a three, in the order of the scales.
    std::array<Walk, 5> players{{
        {.dot = 0, .rotation = 150, .speed = 0.8f, .rotationScale = 1.0f, .autoRotate = true, .cycleRound = false},
        {.dot = 12, .rotation = 210, .speed = 0.85f, .rotationScale = 1.05f, .autoRotate = true, .cycleRound = false},
        {.dot = 24, .rotation = 180, .speed = 0.9f, .rotationScale = 1.1f, .active = true, .autoRotate = true,
         .cycleRound = false},
        {.dot = 36, .rotation = 120, .speed = 0.95f, .rotationScale = 1.15f, .autoRotate = true, .cycleRound = false},
        {.dot = 48, .rotation = 240, .speed = 1.0f, .rotationScale = 1.2f, .autoRotate = true, .cycleRound = false},
    }};
    float sway = 0.06f;     // × W, either side of the middle
    float swayTime = 2.5f;  // seconds a side, eased in and out at rate 2
    float aimRadius = 0.15f; // × H
    std::array<Vec2, 5> aims{Vec2{0.1f, 0.25f}, Vec2{0.33f, 0.2f}, Vec2{0.66f, 0.2f}, Vec2{0.5f, 0.15f},
                             Vec2{0.9f, 0.25f}};
};
constexpr NestedThrees kNestedThrees;

void recipe29(Level0& level) {
    const auto& k = kNestedThrees;
    const Screen s(level);
    // The carrier covers the screen, so what stands on it is placed in screen units.
    engine::Sprite* group = carrier(level, {s.w, s.h}, s.at(0.5f, 0.5f));
    if (!group) return;
    for (size_t i = 0; i < k.scales.size(); ++i) {
        Path* three = shapeAt(level, "3", k.scales[i], s.at(k.at.x, k.at.y), group);
        walker(level, three, k.players[i]);
    }
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
    auto glide = [](Vec2 by, float seconds) { return engine::EaseInOut::create(engine::MoveBy::create(seconds, by), 2); };
    const Vec2 side(k.sway * s.w, 0);
    group->setPosition(group->getPosition() - side);
    forever(group, {glide(side * 2, k.swayTime), glide(side * -2, k.swayTime)});
}

// ---- id 44 (position 45) ----
// Two trembling circles, a big one and a small one, each with two drops; the targets tremble
// on short arms of their own. A 4:3 screen keeps the same picture, drawn closer together.
struct TremblingCircles {
    struct Layout {
        Vec2 big, small;
        std::array<Vec2, 4> aims;
    };
    Layout wide{{0.27f, 0.5f}, {0.52f, 0.5f}, {Vec2{0.78f, 0.22f}, Vec2{0.9f, 0.5f}, Vec2{0.78f, 0.78f}, Vec2{0.5f, 0.86f}}};
    Layout narrow{{0.26f, 0.5f}, {0.55f, 0.5f}, {Vec2{0.8f, 0.22f}, Vec2{0.88f, 0.5f}, Vec2{0.8f, 0.78f}, Vec2{0.55f, 0.84f}}};
    float bigDiameter = 0.35f, smallDiameter = 0.18f; // × H
    float tremble = 15, trembleTime = 0.2f;           // degrees either way, seconds each
    // Two drops on each circle (steps are percent of a turn); the first on the big one is armed.
    std::array<Walk, 2> onBig{{{.step = 0, .rotation = 90, .speed = 1.2f, .rotationScale = 1.0f, .active = true,
                                .autoRotate = true, .instantJump = true},
                               {.step = 50, .rotation = 200, .speed = 1.2f, .rotationScale = 1.1f, .autoRotate = true,
                                .instantJump = true}}};
    std::array<Walk, 2> onSmall{{{.step = 25, .rotation = 30, .speed = 1.6f, .rotationScale = 1.2f, .autoRotate = true,
                                  .instantJump = true},
                                 {.step = 75, .rotation = 300, .speed = 1.6f, .rotationScale = 1.3f,
                                  .autoRotate = true, .instantJump = true}}};
    float aimRadius = 0.17f; // × H: big enough to be struck as it trembles, on a wide screen too
    float armSide = 0.135f;   // × H, the invisible arm each target trembles on
    std::array<float, 2> armSwings{15, -20}; // degrees, each arm swinging this way and back in trembleTime
};
constexpr TremblingCircles kTremblingCircles;

void recipe44(Level0& level) {
    const auto& k = kTremblingCircles;
    const Screen s(level);
    const auto& layout = narrowScreen() ? k.narrow : k.wide;
    // A screen wider than 16:9 keeps the picture as wide as a 16:9 one, centred: spread over an
    // ultrawide screen the targets stand so far off that the drops barely point at them.
    const float frame = PlayFrame(level).w;
    const float squeeze = frame > 0 && frame < s.w ? frame / s.w : 1.0f;
    const auto place = [&](Vec2 p) { return s.at(0.5f + (p.x - 0.5f) * squeeze, p.y); };
    const std::pair<float, Vec2> circles[] = {{k.bigDiameter, layout.big}, {k.smallDiameter, layout.small}};
    for (const auto& [diameter, at] : circles) {
        Path* circle = circleAt(level, diameter * s.h, place(at));
        for (const Walk& walk : diameter == k.bigDiameter ? k.onBig : k.onSmall) walker(level, circle, walk, &level);
        spinForever(circle, {{k.tremble, k.trembleTime}, {-k.tremble, k.trembleTime}});
    }
    const float side = k.armSide * s.h;
    for (size_t i = 0; i < layout.aims.size(); ++i) {
        // The arm hangs below its target: the target rests at the layout's point.
        engine::Sprite* arm = carrier(level, {side, side}, place(layout.aims[i]) - Vec2(0, side));
        if (!arm) continue;
        arm->setAnchorPoint({0.5f, -0.5f});
        aimAt(level, k.aimRadius * s.h, {side * 0.5f, side * 0.5f}, arm);
        const float swing = k.armSwings[i % k.armSwings.size()];
        spinForever(arm, {{swing, k.trembleTime}, {-swing, k.trembleTime}});
    }
}

// ---- id 9 (position 46) ----
// A rising sun over the horizon, its five drops walking it, under a fan of targets like the
// sun's rays. On a 4:3 screen the fan closes a little so its ends stay clear of the edges.
struct Sunrise {
    float scale = 2.5f;
    Vec2 sun{0.5f, 0.25f};
    std::array<Walk, 5> players{{
        {.dot = 0, .rotation = 20, .speed = 0.7f, .rotationScale = 1.0f, .active = true},
        {.dot = 16, .rotation = 340, .speed = 0.7f, .rotationScale = 1.05f},
        {.dot = 32, .rotation = 60, .speed = 0.7f, .rotationScale = 1.1f},
        {.dot = 48, .rotation = 300, .speed = 0.7f, .rotationScale = 1.15f},
        {.dot = 64, .rotation = 0, .speed = 0.7f, .rotationScale = 1.2f},
    }};
    float aimRadius = 0.1875f; // × H
    float rowStep = 0.125f;    // × W: the targets are first set in a row from 0.25W at 0.75H...
    float fanRadius = 0.55f;   // × H: ...then on a fan round the sun
    float fanWide = 72, fanNarrow = 60; // degrees either side of straight up
};
constexpr Sunrise kSunrise;

void recipe9(Level0& level) {
    const auto& k = kSunrise;
    const Screen s(level);
    const Vec2 sun = s.at(k.sun.x, k.sun.y);
    Path* sunrise = shapeAt(level, "sunrise", k.scale, sun);
    for (Walk walk : k.players) {
        walk.autoRotate = true;
        walk.cycleRound = true;
        walk.stepUp = true;
        walk.rotationReverse = true;
        walk.instantJump = true;
        walker(level, sunrise, walk);
    }
    const float spread = narrowScreen() ? k.fanNarrow : k.fanWide;
    const size_t count = 5;
    for (size_t i = 0; i < count; ++i) {
        Aim* aim = aimAt(level, k.aimRadius * s.h, s.at(0.25f + i * k.rowStep, 0.75f));
        const float angle = -spread + 2 * spread * i / (count - 1);
        if (aim) aim->setPosition(around(sun, angle, k.fanRadius * s.h));
    }
}

// ---- id 51 (position 47) ----
// An impossible triangle. Its picture is drawn twice: the drops walk the first, hidden copy
// and light the second, so the rim they walk seems to be the picture's own. Three drops, each
// tap arming the next, for three targets in a column on the right.
struct ImpossibleTriangle {
    Vec2 at{0.4f, 0.5f};
    std::array<const char*, 4> parts{"ilusionMain", "ilusionPart2", "ilusionPart3", "ilusionPart4"};
    std::array<Walk, 3> players{{
        {.dot = 0, .rotation = 45, .speed = 0.9f, .rotationScale = 0.7f, .active = true},
        {.dot = 27, .rotation = 165, .speed = 0.9f, .rotationScale = 0.75f},
        {.dot = 54, .rotation = 285, .speed = 0.9f, .rotationScale = 0.8f},
    }};
    float aimRadius = 0.16f; // × H
    std::array<Vec2, 3> aims{Vec2{0.8f, 0.85f}, Vec2{0.8f, 0.15f}, Vec2{0.8f, 0.5f}};
};
constexpr ImpossibleTriangle kImpossibleTriangle;

void recipe51(Level0& level) {
    const auto& k = kImpossibleTriangle;
    const Screen s(level);
    const Vec2 at = s.at(k.at.x, k.at.y);
    std::array<Path*, 2> rims{};
    for (size_t copy = 0; copy < 2; ++copy) {
        // Each part is boxed on its own: it is moved so that its drawing meets the rim's.
        Vec2 origin;
        for (size_t part = 0; part < k.parts.size(); ++part) {
            Path* path = shapeAt(level, k.parts[part], 1.0f, at);
            if (!path) continue;
            if (part == 0) {
                rims[copy] = path;
                origin = at + fileOrigin(*path);
            } else {
                path->setPosition(origin - fileOrigin(*path));
            }
            if (copy == 0) path->setPointsVisible(false);
        }
    }
    for (Walk walk : k.players) {
        walk.autoRotate = true;
        walk.cycleRound = true;
        Player* player = walker(level, rims[0], walk);
        if (player) player->setTailPath(rims[1]);
    }
    for (const Vec2 aim : k.aims) aimAt(level, k.aimRadius * s.h, s.at(aim.x, aim.y));
}

// ---- id 34 (position 48) ----
// A flower on its stem: three drops run round its petals, two up and down its stem and leaves;
// the targets stand in two columns either side.
struct FlowerOnStem {
    Vec2 stem{0.5f, 0.27f};
    float headOnStem = 0.45f; // × the stem's height: the head's centre this far above the stem's top half
    std::array<Walk, 3> onHead{{
        {.dot = 0, .rotation = 270, .speed = 0.8f, .rotationScale = 0.8f, .active = true},
        {.dot = 16, .rotation = 30, .speed = 0.8f, .rotationScale = 0.85f},
        {.dot = 32, .rotation = 150, .speed = 0.8f, .rotationScale = 0.9f},
    }};
    std::array<Walk, 2> onStem{{
        {.dot = 10, .rotation = 90, .speed = 0.9f, .rotationScale = 0.9f},
        {.dot = 45, .rotation = 210, .speed = 0.9f, .rotationScale = 0.95f},
    }};
    float aimRadius = 0.125f; // × H
    std::array<Vec2, 5> aims{Vec2{0.1f, 0.3f}, Vec2{0.1f, 0.5f}, Vec2{0.1f, 0.7f}, Vec2{0.9f, 0.33f},
                             Vec2{0.9f, 0.66f}};
};
constexpr FlowerOnStem kFlowerOnStem;

void recipe34(Level0& level) {
    const auto& k = kFlowerOnStem;
    const Screen s(level);
    const std::vector<Path*> flower =
        stacked(level, 1.0f, s.at(k.stem.x, k.stem.y), {{"flower_hold"}, {"flower", k.headOnStem, 0.5f}});
    if (flower.size() != 2) return;
    auto walkOn = [&level](Path* path, const auto& walks) {
        for (Walk walk : walks) {
            walk.autoRotate = true;
            walk.cycleRound = true;
            walk.instantJump = true;
            walker(level, path, walk);
        }
    };
    walkOn(flower[1], k.onHead);
    walkOn(flower[0], k.onStem);
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

// ---- id 49 (position 49) ----
// Four half circles open towards the middle; the targets slide from the corners in to meet
// near the centre and back out.
struct HalfCircles {
    float scale = 1.1f;
    // Where each half circle stands and how it is turned (0: the dome on top).
    std::array<Vec2, 4> at{Vec2{0.5f, 0.84f}, Vec2{0.77f, 0.5f}, Vec2{0.5f, 0.16f}, Vec2{0.23f, 0.5f}};
    std::array<float, 4> turn{0, 90, 180, 270};
    std::array<Walk, 4> players{{
        {.dot = 0, .rotation = 150, .speed = 1.0f, .rotationScale = 1.0f},
        {.dot = 8, .rotation = 240, .speed = 1.1f, .rotationScale = 1.1f},
        {.dot = 16, .rotation = 330, .speed = 1.2f, .rotationScale = 1.2f},
        {.dot = 23, .rotation = 60, .speed = 1.3f, .rotationScale = 1.3f, .active = true},
    }};
    float aimRadius = 0.145f; // × H
    float corner = 0.1f;      // × W, from each edge
    float meet = 0.6f;        // × a target's width, from the centre along both axes
    float slide = 1.8f;       // seconds each way
};
constexpr HalfCircles kHalfCircles;

void recipe49(Level0& level) {
    const auto& k = kHalfCircles;
    const Screen s(level);
    for (size_t i = 0; i < k.at.size(); ++i) {
        Path* half = shapeAt(level, "halfCircle", k.scale, s.at(k.at[i].x, k.at[i].y));
        if (half) half->setRotation(k.turn[i]);
        Walk walk = k.players[i];
        walk.autoRotate = true;
        walk.cycleRound = false;
        walker(level, half, walk);
    }
    const Vec2 centre = s.at(0.5f, 0.5f);
    const float inset = k.corner * s.w;
    for (const Vec2 side : {Vec2{-1, -1}, Vec2{1, -1}, Vec2{1, 1}, Vec2{-1, 1}}) {
        const Vec2 start(side.x < 0 ? inset : s.w - inset, side.y < 0 ? inset : s.h - inset);
        Aim* aim = aimAt(level, k.aimRadius * s.h, start);
        if (!aim) continue;
        const float offset = k.meet * aim->getContentSize().width;
        const Vec2 in = centre + Vec2(side.x * offset, side.y * offset);
        forever(aim, {engine::MoveTo::create(k.slide, in), engine::MoveTo::create(k.slide, start)});
    }
}

// ---- id 30 (position 50) ----
// Aims orbiting a hub: eight spokes turn with the hub, each holding a drop that faces its own
// way, while the eight targets circle the hub on their own.
void recipe30(Level0& level) {
    const Screen s(level);
    const Vec2 centre = s.at(0.5f, 0.5f);
    const float d = 0.25125f * s.h;
    Path* hub = circleAt(level, d, centre);
    if (!hub) return;
    spinForever(hub, {{-360, 16.0f}});
    const std::array<float, 8> facing{0, 180, 315, 135, 270, 360, 90, 45};
    const float aimRadius = 0.11f * s.h;
    const float orbit = 1.1f * aimRadius + d;
    for (int k = 0; k < 8; ++k) {
        const float a = 45.0f * k;
        Path* spoke = lineAt(level, 0.5f * d, around({d / 2, d / 2}, a, d), 90 + 45.0f * k, hub);
        if (spoke) {
            auto player = Player::createWithSize(level.getPlayerSize());
            if (player) {
                spoke->addChild(player);
                player->setPosition({0.5f * spoke->getContentSize().width, 0.5f * spoke->getContentSize().height});
                player->setRotation(facing[k]);
                player->setAutoRotate(false);
                player->setPathCycleRound(false);
                player->setSpeedScale(0);
                player->setActive(k == 4);
                level.addPlayer(player);
            }
        }
        Aim* aim = aimAt(level, aimRadius, around(centre, a, orbit));
        if (!aim) continue;
        aim->setMoveArroundLoop(true);
        aim->setMoveAround(a, a + 360, 10.0f, orbit, centre);
    }
}

// ---- id 31 (position 51) ----
// Four short tracks, two drops armed at a time: the inner pair spin together, the outer pair
// as mirror images, so each pair faces the column of targets at the same moment.
struct FourShortTracks {
    float length = 0.2f; // × W
    float x = 0.3f;      // × W, the tracks' middles
    std::array<float, 4> rows{0.4f, 0.6f, 0.2f, 0.8f}; // × H, in the order the drops are armed
    std::array<Walk, 4> players{{
        {.step = 0, .rotation = 30, .speed = 1.0f, .rotationScale = 0.7f, .active = true},
        {.step = 60, .rotation = 30, .speed = 1.3f, .rotationScale = 0.7f, .active = true},
        {.step = 30, .rotation = 200, .speed = 1.6f, .rotationScale = 0.85f},
        {.step = 80, .rotation = 340, .speed = 1.9f, .rotationScale = 0.85f, .rotationReverse = true},
    }};
    float aimRadius = 0.125f; // × H
    float aimsX = 0.8f;       // × W
    std::array<float, 4> aimRows{0.2f, 0.4f, 0.6f, 0.8f};
};
constexpr FourShortTracks kFourShortTracks;

void recipe31(Level0& level) {
    const auto& k = kFourShortTracks;
    const Screen s(level);
    level.setSwitchActivePlayers(2);
    for (size_t i = 0; i < k.rows.size(); ++i) {
        Path* track = lineAt(level, k.length * s.w, s.at(k.x, k.rows[i]));
        Walk walk = k.players[i];
        walk.autoRotate = true;
        walker(level, track, walk);
    }
    for (float row : k.aimRows) aimAt(level, k.aimRadius * s.h, s.at(k.aimsX, row));
}

const RecipeEntry kSeasonTwoLastRecipes[] = {
    {29, recipe29}, {44, recipe44}, {9, recipe9}, {51, recipe51},
    {34, recipe34}, {49, recipe49}, {30, recipe30}, {31, recipe31},
};

} // namespace

const RecipeGroup kSeasonTwoLast{kSeasonTwoLastRecipes};

} // namespace game
