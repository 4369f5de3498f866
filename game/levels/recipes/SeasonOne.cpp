// The rest of the first season, play positions 4 to 16.
//
// Each level keeps the values a designer tunes (where things stand, how big, which dot, how
// fast) in a small table at the top of its recipe; positions are fractions of the screen
// (x of its width, y of its height) and radii and diameters fractions of its height.
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Math.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {

using engine::Vec2;
using recipe::Screen;
using recipe::Walk;

Vec2 at(const Screen& s, Vec2 fraction) { return s.at(fraction.x, fraction.y); }

// Targets of one radius at fractions of the screen.
template <size_t N>
void aimsAt(Level0& level, const Screen& s, float radius, const Vec2 (&where)[N]) {
    for (const Vec2& f : where) recipe::aimAt(level, radius * s.h, at(s, f));
}

// A rotation to an angle, eased in and out: the swing of a pendulum, the glide of a target.
engine::Ref<engine::FiniteTimeAction> easedRotateTo(float seconds, float angle, float rate) {
    return engine::EaseInOut::create(engine::RotateTo::create(seconds, angle), rate);
}

// ---- id 4 ----
// Two drops walking one heart slowly, a target on either side.
struct HeartLevel {
    float scale;
    Vec2 heart;
    float aimRadius;
    Vec2 aims[2];
    Walk players[2];
};
constexpr HeartLevel kHeart{
    .scale = 0.9f,
    .heart = {0.5f, 0.5f},
    .aimRadius = 0.175f,
    .aims = {{0.15f, 0.5f}, {0.85f, 0.5f}},
    .players = {{.dot = 38, .rotation = -105, .speed = 0.75f, .rotationScale = 0.75f, .active = true,
                 .cycleRound = true, .stepUp = true},
                {.dot = 70, .rotation = 220, .speed = 0.75f, .rotationScale = 0.75f, .cycleRound = true,
                 .stepUp = true}},
};

void recipe4(Level0& level) {
    const Screen s(level);
    Path* heart = recipe::shapeAt(level, "heart", kHeart.scale, at(s, kHeart.heart));
    for (const Walk& w : kHeart.players) recipe::walker(level, heart, w);
    aimsAt(level, s, kHeart.aimRadius, kHeart.aims);
}

// ---- id 6 ----
// Two upright lines, a drop running up and down each at its own pace, both armed: one tap
// sends them off together, each towards the target on its side.
struct TwinLinesLevel {
    float length;
    Vec2 lines[2];
    Walk players[2]; // left faces left, right faces right (a line stood upright turns by 90)
    float aimRadius;
    Vec2 aims[2];
};
constexpr TwinLinesLevel kTwinLines{
    .length = 0.5f,
    .lines = {{0.325f, 0.5f}, {0.675f, 0.5f}},
    .players = {{.step = 0, .rotation = 180, .speed = 2.0f, .active = true, .autoRotate = false},
                {.step = 60, .rotation = 0, .speed = 3.0f, .active = true, .autoRotate = false}},
    .aimRadius = 0.175f,
    .aims = {{0.125f, 0.5f}, {0.875f, 0.5f}},
};

void recipe6(Level0& level) {
    const Screen s(level);
    for (int k = 0; k < 2; ++k) {
        Path* line = recipe::lineAt(level, kTwinLines.length * s.h, at(s, kTwinLines.lines[k]), 90);
        recipe::walker(level, line, kTwinLines.players[k]);
    }
    aimsAt(level, s, kTwinLines.aimRadius, kTwinLines.aims);
}

// ---- id 21 ----
// Two drops going round an X.
struct CrossLevel {
    float scale;
    Vec2 cross;
    Walk players[2];
    float aimRadius;
    Vec2 aims[2];
};
constexpr CrossLevel kCross{
    .scale = 1.0f,
    .cross = {0.5f, 0.5f},
    .players = {{.dot = 0, .rotation = 0, .rotationScale = 0.65f, .active = true, .cycleRound = true},
                {.dot = 9, .rotation = 30, .rotationScale = 0.65f, .cycleRound = true}},
    .aimRadius = 0.15f,
    .aims = {{0.15f, 0.5f}, {0.85f, 0.5f}},
};

void recipe21(Level0& level) {
    const Screen s(level);
    Path* cross = recipe::shapeAt(level, "x", kCross.scale, at(s, kCross.cross));
    for (const Walk& w : kCross.players) recipe::walker(level, cross, w);
    aimsAt(level, s, kCross.aimRadius, kCross.aims);
}

// ---- id 20 ----
// Three small rectangles climbing to the right, a drop on each, a target above each; the
// targets are as wide as three quarters of a rectangle.
struct RectanglesLevel {
    float scale;
    Vec2 rectangles[3];
    Walk players[3];
    float aimWidthOfRectangle;
    float aimHeight;
};
constexpr RectanglesLevel kRectangles{
    .scale = 1.0f,
    .rectangles = {{0.25f, 0.25f}, {0.5f, 0.35f}, {0.75f, 0.45f}},
    // The drops walk at four fifths of the usual pace, so a wide screen's longer shots have room.
    .players = {{.dot = 0, .rotation = -50, .speed = 0.8f, .rotationScale = 1.0f, .active = true, .cycleRound = true},
                {.dot = 5, .rotation = 80, .speed = 0.8f, .rotationScale = 1.2f, .cycleRound = true},
                {.dot = 10, .rotation = 0, .speed = 0.8f, .rotationScale = 1.4f, .cycleRound = true}},
    .aimWidthOfRectangle = 0.75f,
    .aimHeight = 0.8f,
};

void recipe20(Level0& level) {
    const Screen s(level);
    std::vector<Path*> rectangles;
    for (int k = 0; k < 3; ++k) {
        Path* r = recipe::shapeAt(level, "rectangle_1", kRectangles.scale, at(s, kRectangles.rectangles[k]));
        recipe::walker(level, r, kRectangles.players[k]);
        rectangles.push_back(r);
    }
    for (const Path* r : rectangles)
        if (r)
            recipe::aimAt(level, kRectangles.aimWidthOfRectangle * r->getContentSize().width,
                          {r->getPositionX(), kRectangles.aimHeight * s.h});
}

// ---- id 11 ----
// Three diamonds one inside the other, a drop on each; targets left, right and in the middle.
struct DiamondsLevel {
    float scales[3];
    Vec2 centre;
    Walk players[3];
    float aimRadii[3];
    Vec2 aims[3];
};
constexpr DiamondsLevel kDiamonds{
    .scales = {1.2f, 1.4f, 1.6f},
    .centre = {0.5f, 0.5f},
    .players = {{.dot = 8, .rotation = 30, .rotationScale = 0.85f, .active = true, .cycleRound = true},
                {.dot = 16, .rotation = 60, .rotationScale = 0.85f, .cycleRound = true},
                {.dot = 24, .rotation = 90, .rotationScale = 0.85f, .cycleRound = true}},
    .aimRadii = {0.15f, 0.15f, 0.12f},
    .aims = {{0.1f, 0.5f}, {0.9f, 0.5f}, {0.5f, 0.5f}},
};

void recipe11(Level0& level) {
    const Screen s(level);
    for (int k = 0; k < 3; ++k) {
        Path* diamond = recipe::shapeAt(level, "rectrotated", kDiamonds.scales[k], at(s, kDiamonds.centre));
        recipe::walker(level, diamond, kDiamonds.players[k]);
    }
    for (int k = 0; k < 3; ++k) recipe::aimAt(level, kDiamonds.aimRadii[k] * s.h, at(s, kDiamonds.aims[k]));
}

// ---- id 16 ----
// A heartbeat with three drops running to and fro along it.
struct PulseLevel {
    float scale;
    Vec2 pulse;
    Walk players[3];
    float aimRadius;
    Vec2 aims[3];
};
constexpr PulseLevel kPulse{
    .scale = 1.0f,
    .pulse = {0.5f, 0.5f},
    .players = {{.dot = 0, .rotation = 90, .speed = 1.5f, .rotationScale = 0.75f, .active = true, .cycleRound = false},
                {.dot = 15, .rotation = 180, .speed = 1.5f, .rotationScale = 0.75f, .cycleRound = false},
                {.dot = 30, .rotation = 270, .speed = 1.5f, .rotationScale = 0.75f, .cycleRound = false}},
    .aimRadius = 0.11f,
    .aims = {{0.5f, 0.1f}, {0.1f, 0.48f}, {0.9f, 0.48f}},
};

void recipe16(Level0& level) {
    const Screen s(level);
    Path* pulse = recipe::shapeAt(level, "pulse", kPulse.scale, at(s, kPulse.pulse));
    for (const Walk& w : kPulse.players) recipe::walker(level, pulse, w);
    aimsAt(level, s, kPulse.aimRadius, kPulse.aims);
}

// ---- id 18 ----
// Six copies of a woman's silhouette standing in a row on one floor, each smaller and further
// right than the last; drops walk the first, third and fifth.
struct SilhouettesLevel {
    float firstScale, scaleStep;
    float firstX, xStep;
    float floor; // where their feet stand
    int copies;
    int withPlayer[3];
    Walk players[3];
    float aimRadius;
    Vec2 aims[3];
};
constexpr SilhouettesLevel kSilhouettes{
    .firstScale = 1.1f,
    .scaleStep = -0.1f,
    .firstX = 0.375f,
    .xStep = 0.05f,
    .floor = 0.02f,
    .copies = 6,
    .withPlayer = {0, 2, 4},
    .players = {{.dot = 32, .rotation = 0, .rotationScale = 0.8f, .cycleRound = false, .stepUp = true},
                {.dot = 32, .rotation = 120, .rotationScale = 0.8f, .active = true, .cycleRound = false,
                 .stepUp = true},
                {.dot = 32, .rotation = 240, .rotationScale = 0.8f, .cycleRound = false, .stepUp = true}},
    .aimRadius = 0.15f,
    .aims = {{0.1f, 0.35f}, {0.1f, 0.66f}, {0.9f, 0.5f}},
};

void recipe18(Level0& level) {
    const Screen s(level);
    const auto& k = kSilhouettes;
    int next = 0;
    for (int copy = 0; copy < k.copies; ++copy) {
        Path* woman = recipe::shapeAt(level, "women_siluet", k.firstScale + copy * k.scaleStep,
                                      s.at(k.firstX + copy * k.xStep, k.floor));
        if (woman) woman->setPositionY(woman->getPositionY() + 0.5f * woman->getContentSize().height);
        if (next < 3 && k.withPlayer[next] == copy) recipe::walker(level, woman, k.players[next++]);
    }
    aimsAt(level, s, k.aimRadius, k.aims);
}

// ---- id 22 ----
// Four small circles in the corners, their drops each faster than the last, round a cluster
// of four targets in the middle.
struct FourCirclesLevel {
    float diameter;
    Vec2 circles[4];
    Walk players[4]; // on a circle the step is a percentage of the turn
    float aimRadius;
    float aimSpread; // each target's offset from the centre, along both axes, in its radii
};
constexpr FourCirclesLevel kFourCircles{
    .diameter = 0.21f,
    .circles = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}},
    .players = {{.step = 0, .rotation = 0, .speed = 2.0f, .rotationScale = 1.0f, .active = true},
                {.step = 10, .rotation = 30, .speed = 2.5f, .rotationScale = 1.05f},
                {.step = 20, .rotation = 60, .speed = 3.0f, .rotationScale = 1.1f, .stepUp = true},
                {.step = 30, .rotation = 90, .speed = 3.5f, .rotationScale = 1.15f, .stepUp = true}},
    .aimRadius = 0.135f,
    .aimSpread = 0.7f,
};

void recipe22(Level0& level) {
    const Screen s(level);
    const auto& k = kFourCircles;
    for (int i = 0; i < 4; ++i) {
        Path* circle = recipe::circleAt(level, k.diameter * s.h, at(s, k.circles[i]));
        recipe::walker(level, circle, k.players[i], &level);
    }
    const float r = k.aimRadius * s.h, d = k.aimSpread * r;
    const Vec2 centre = s.at(0.5f, 0.5f);
    for (const Vec2 dir : {Vec2(-1, 1), Vec2(1, 1), Vec2(1, -1), Vec2(-1, -1)})
        recipe::aimAt(level, r, centre + dir * d);
}

// ---- id 27 ----
// Rotating tracks: two big circles turning opposite ways; a small circle rides inside the
// right edge of the first, carrying three drops that face out of it.
void recipe27(Level0& level) {
    const Screen s(level);

    Path* first = recipe::circleAt(level, 0.55f * s.h, s.at(0.5f, 0.5f));
    first->setPointsVisible(false);
    first->runAction(engine::RepeatForever::create(engine::RotateBy::create(7.5f, 360)));
    Path* second = recipe::circleAt(level, 0.55f * s.h, s.at(0.5f, 0.5f));
    second->runAction(engine::RepeatForever::create(engine::RotateBy::create(15.0f, -360)));

    // The small circle's place depends on its own size, which a 4:3 screen reduces.
    auto small = Path::createCircle(0.35f * s.h);
    const engine::Size big = first->getContentSize();
    small->setPosition({big.width - 0.55f * small->getContentSize().width, 0.5f * big.height});
    first->addChild(small);
    level.addPath(small);

    const float sw = small->getContentSize().width, sh = small->getContentSize().height;
    const float angles[] = {270, 230, 310};
    for (int k = 0; k < 3; ++k) {
        const float a = angles[k] * std::numbers::pi_v<float> / 180;
        Player* player = recipe::walker(level, nullptr,
                                        {.rotation = angles[k], .active = k == 2, .autoRotate = false}, small);
        player->setPosition({sw / 2 + engine::math::sin(a) * sw / 2, sh / 2 + engine::math::cos(a) * sw / 2});
    }

    recipe::aimAt(level, 0.175f * 0.9f * s.h, s.at(0.875f, 0.7f));
    recipe::aimAt(level, 0.175f * 0.9f * s.h, s.at(0.875f, 0.3f));
    recipe::aimAt(level, 0.175f * 0.8f * s.h, s.at(0.125f, 0.5f));
}

// ---- id 12 ----
// Swinging pendulums: three lines hang from above the screen, each with a circle at its end
// and a drop walking the circle; the lines sway, each at its own pace.
void recipe12(Level0& level) {
    const Screen s(level);
    const float sizes[] = {0.35f, 0.3f, 0.325f};
    const float lengths[] = {1.5f, 1.5f, 1.5f * 1.55f}; // of the circle's diameter
    const float xs[] = {0.4f, 0.5f, 0.65f};
    const float rest[] = {97, 104, 111};      // the hanging angle, and where each swing returns
    const float swing[] = {83, 76, 69};       // the far end of each swing
    const float out[] = {2.0f, 2.33f, 2.66f}; // seconds out to the far end
    const float back[] = {2.33f, 3.33f, 4.33f};
    const float rotations[] = {0, 30, 60};
    const float rotationScales[] = {1.0f, 1.1f, 1.2f};
    const int dots[] = {0, 8, 16};

    for (int k = 0; k < 3; ++k) {
        const float r = std::floor(sizes[k] * 0.7f * s.h);
        Path* line = recipe::lineAt(level, r * lengths[k], s.at(xs[k], 1.1f), rest[k]);
        line->setAnchorPoint({0, 1});

        auto circle = Path::createCircle(r);
        circle->setPosition({line->getContentSize().width + circle->getContentSize().width * 0.5f +
                                 Path::getDistanceBetweenDots(),
                             0});
        line->addChild(circle);
        level.addPath(circle);

        // A circle is walked by its path step: the dot number leaves it at the top.
        recipe::walker(level, circle,
                       {.dot = dots[k],
                        .rotation = rotations[k],
                        .rotationScale = rotationScales[k],
                        .active = k == 2,
                        .cycleRound = true,
                        .rotationReverse = k == 1,
                        .tailLightTimeScale = 3.0f,
                        .tailOnlyForMyPath = true},
                       &level);

        line->runAction(engine::RepeatForever::create(
            engine::Sequence::create(easedRotateTo(out[k], swing[k], 2), easedRotateTo(back[k], rest[k], 2))));
    }

    recipe::aimRow(level, 0.15f * s.h, {s.at(0.1f, 0.2f), s.at(0.5f, 0.1f), s.at(0.9f, 0.2f)});
}

// ---- id 37 ----
// Moving aims: four targets chase each other round a square in the middle; two drops ride
// each of two upright lines at the sides.
void recipe37(Level0& level) {
    const Screen s(level);
    const Vec2 corners[] = {s.at(0.4f, 0.35f), s.at(0.4f, 0.65f), s.at(0.6f, 0.65f), s.at(0.6f, 0.35f)};

    for (int k = 0; k < 4; ++k) {
        Aim* aim = recipe::aimAt(level, 0.13f * s.h, corners[k]);
        std::vector<engine::Ref<engine::FiniteTimeAction>> tour;
        for (int step = 1; step <= 4; ++step)
            tour.emplace_back(engine::EaseInOut::create(engine::MoveTo::create(1.5f, corners[(k + step) % 4]), 1.5f));
        aim->runAction(engine::RepeatForever::create(engine::Sequence::create(tour)));
    }

    const Vec2 sides[] = {s.at(0.1f, 0.5f), s.at(0.9f, 0.5f)};
    const float facing[] = {90, -90};
    for (int side = 0; side < 2; ++side) {
        Path* line = recipe::shapeAt(level, "line_vert", 1.0f, sides[side]);
        // The first drop stays where the line's origin is, at its foot; the second starts on
        // dot 0, at its head.
        for (int k = 0; k < 2; ++k)
            recipe::walker(level, line,
                           {.dot = k == 1 ? 0 : -1,
                            .rotation = facing[side],
                            .speed = 1.25f,
                            .active = side == 0 && k == 0,
                            .autoRotate = false,
                            .cycleRound = false,
                            .tailOnOwnPath = true});
    }
}

// ---- id 28 ----
// Morph on hit: a drop on each of two circles, a third waiting on a face; the face smiles
// when what is left to strike is the target its own drop can reach, and frowns otherwise.
void recipe28(Level0& level) {
    const Screen s(level);

    recipe::circleWithPlayers(level, 0.21f * s.h, {0.5f * s.w - 0.125f * s.w, 0.65f * s.h},
                              {{.active = true, .autoRotate = true, .rotationReverse = true}});
    recipe::circleWithPlayers(level, 0.21f * s.h, {0.5f * s.w + 0.125f * s.w, 0.65f * s.h},
                              {{.autoRotate = true}});

    // The target above the face is tagged 1: its drop, shooting straight up, can reach no other.
    recipe::aimAt(level, 0.175f * 0.9f * s.h, s.at(0.1f, 0.25f))->setTag(0);
    recipe::aimAt(level, 0.175f * 0.75f * s.h, s.at(0.5f, 0.9f))->setTag(1);
    recipe::aimAt(level, 0.175f * 0.9f * s.h, s.at(0.9f, 0.25f))->setTag(0);

    auto* parser = PathParser::getInstance().get();
    const Path::PathDataList faces = {parser->pathData("smile_neutral"), parser->pathData("smile_yes"),
                                      parser->pathData("smile_no")};
    auto smile = Path::createPath(faces[0], 1.25f, false);
    smile->setPosition(s.at(0.5f, 0.25f));
    smile->setTransformSpeed(1.0f);
    smile->setRotation(0);
    level.addChild(smile);
    level.addPath(smile);
    Player* own = recipe::walker(level, smile, {.rotation = 0, .active = false, .autoRotate = false, .cycleRound = false});

    // Plain pointers: the level owns the face and its drop for its whole life.
    Level0* self = &level;
    Path* face = smile.get();
    level.hitTargetCallback = [self, face, own, faces](Aim*, Player*) {
        const auto players = self->getPlayers();
        const auto left = self->getAims();
        if (players.size() != 1 || players.front().get() != own || left.size() != 1) return;
        face->setTransformToPath(left.front()->getTag() == 1 ? faces[1] : faces[2]);
    };
}

} // namespace

const RecipeEntry kSeasonOneRecipes[] = {
    {4, recipe4},   {6, recipe6},   {21, recipe21}, {20, recipe20}, {11, recipe11}, {27, recipe27},
    {16, recipe16}, {18, recipe18}, {22, recipe22}, {12, recipe12}, {37, recipe37}, {28, recipe28},
};
const RecipeGroup kSeasonOne{kSeasonOneRecipes};

} // namespace game
