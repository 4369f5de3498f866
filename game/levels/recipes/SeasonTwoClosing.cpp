// The second season's closing stretch, play positions 35 to 43.
#include <array>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInterval.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {

using engine::Vec2;
using namespace recipe;

// Glides between two points for ever, eased in and out at the given rate (0: not eased).
void glideForever(engine::Node* node, Vec2 from, Vec2 to, float seconds, float rate = 0) {
    auto glide = [seconds, rate](Vec2 at) -> engine::Ref<engine::FiniteTimeAction> {
        auto move = engine::MoveTo::create(seconds, at);
        if (rate > 0) return engine::EaseInOut::create(move, rate);
        return move;
    };
    if (node) node->setPosition(from);
    forever(node, {glide(to), glide(from)});
}

// ---- id 5 (position 35) ----
// Two rings round one centre at the left: three players on the big ring, a fast one on the
// small ring, and a diagonal of targets climbing to the right.
struct TwoRings {
    Vec2 centre{0.25f, 0.5f};
    float bigDiameter = 0.7f, smallDiameter = 0.35f; // × H
    std::array<float, 3> bigSteps{0, 30, 60};
    std::array<float, 3> bigRotation{0, 25, 50};
    std::array<float, 3> bigRotationScale{1.0f, 1.0f, 1.3f};
    float smallStep = 50, smallSpeed = 2.0f, smallRotation = 90, smallRotationScale = 0.7f;
    float aimRadius = 0.13f; // × H
    Vec2 firstAim{0.6f, 0.22f};
    // From one target to the next: 0.1W to the right and as far up as that is on a 16:9
    // screen, so the diagonal stays on wide screens too.
    Vec2 aimStep{0.1f, 0.1778f}; // × W, × H
    int aims = 4;
};
constexpr TwoRings kTwoRings;

void recipe5(Level0& level) {
    const auto& k = kTwoRings;
    const Screen s(level);
    const Vec2 centre = s.at(k.centre.x, k.centre.y);
    Path* big = circleAt(level, k.bigDiameter * s.h, centre);
    for (size_t i = 0; i < k.bigSteps.size(); ++i)
        walker(level, big,
               {.step = k.bigSteps[i], .rotation = k.bigRotation[i], .rotationScale = k.bigRotationScale[i],
                .active = i == 0},
               &level);
    circleWithPlayers(level, k.smallDiameter * s.h, centre,
                      {{.step = k.smallStep, .rotation = k.smallRotation, .speed = k.smallSpeed,
                        .rotationScale = k.smallRotationScale}});
    for (int i = 0; i < k.aims; ++i)
        aimAt(level, k.aimRadius * s.h, s.at(k.firstAim.x + i * k.aimStep.x, k.firstAim.y + i * k.aimStep.y));
}

// ---- id 48 (position 36) ----
// A flower: a stem with a leaf either side and a six-petalled head round a round heart; a
// player on each leaf, two round the head, and a target in each corner.
struct Flower {
    Vec2 stem{0.5f, 0.3f};
    float scale = 1.5f;
    float leavesBelowTop = 0.648f; // × the stem's height, from its top
    float headAboveMiddle = 0.61f; // × the stem's height, from its middle
    float heart = 0.32f;           // × the head's width, the circle at its middle
    int leafDot = 0;
    float rightLeafRotation = 30, leftLeafRotation = -30;
    std::array<int, 2> headDots{0, 16};
    std::array<float, 2> headRotation{0, 180};
    float aimRadius = 0.145f; // × H
    std::array<Vec2, 4> aims{Vec2{0.1f, 0.25f}, Vec2{0.1f, 0.75f}, Vec2{0.9f, 0.75f}, Vec2{0.9f, 0.25f}};
};
constexpr Flower kFlower;

void recipe48(Level0& level) {
    const auto& k = kFlower;
    const Screen s(level);
    Path* stem = shapeAt(level, "flowerLine", k.scale, s.at(k.stem.x, k.stem.y));
    if (!stem) return;
    const float stemHeight = stem->getContentSize().height;
    const Vec2 leafRoot = stem->getPosition() + Vec2(0, (0.5f - k.leavesBelowTop) * stemHeight);
    // Each leaf hangs on the stem by its inner bottom corner.
    Path* rightLeaf = shapeAt(level, "flowerLeafRight", k.scale, leafRoot);
    Path* leftLeaf = shapeAt(level, "flowerLeafLeft", k.scale, leafRoot);
    if (rightLeaf) rightLeaf->setAnchorPoint({0, 0});
    if (leftLeaf) leftLeaf->setAnchorPoint({1, 0});
    const Vec2 headAt = stem->getPosition() + Vec2(0, k.headAboveMiddle * stemHeight);
    Path* head = shapeAt(level, "flowerTopPart2", k.scale, headAt);
    const float headWidth = head ? head->getContentSize().width : 0;
    circleAt(level, k.heart * headWidth, headAt);

    walker(level, rightLeaf,
           {.dot = k.leafDot, .rotation = k.rightLeafRotation, .active = true, .cycleRound = true});
    walker(level, leftLeaf, {.dot = k.leafDot, .rotation = k.leftLeafRotation, .cycleRound = true});
    for (size_t i = 0; i < k.headDots.size(); ++i)
        walker(level, head, {.dot = k.headDots[i], .rotation = k.headRotation[i], .cycleRound = true});
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

// ---- id 38 (position 37) ----
// A letter M with a ball on each of its tips; three players write it over and over while two
// targets rise and fall at the screen's sides, each the other way, and a third hangs still
// above the letter: every player needs a target, or the last one could only fly off and lose.
struct LetterM {
    Vec2 at{0.5f, 0.3f};
    float ball = 0.33f; // × the letter's height, the balls' diameter
    std::array<int, 3> dots{0, 20, 40};
    std::array<float, 3> rotation{-45, 45, 0};
    float aimRadius = 0.115f; // × H
    std::array<float, 2> aimX{0.15f, 0.85f};
    float high = 0.8f, low = 0.2f; // × H
    float glide = 2.0f, rate = 2.0f;
    Vec2 stillAim{0.5f, 0.8f};
};
constexpr LetterM kLetterM;

void recipe38(Level0& level) {
    const auto& k = kLetterM;
    const Screen s(level);
    Path* m = shapeAt(level, "M", 1.0f, s.at(k.at.x, k.at.y));
    if (!m) return;
    const engine::Size size = m->getContentSize();
    const float diameter = k.ball * size.height;
    // Each ball rests on a tip: the top of an outer stroke.
    for (float side : {-0.5f, 0.5f})
        circleAt(level, diameter, m->getPosition() + Vec2(side * size.width, 0.5f * size.height + 0.5f * diameter));
    for (size_t i = 0; i < k.dots.size(); ++i)
        walker(level, m,
               {.dot = k.dots[i], .rotation = k.rotation[i], .active = i == 0, .cycleRound = true, .instantJump = true});
    for (size_t i = 0; i < k.aimX.size(); ++i) {
        const Vec2 high = s.at(k.aimX[i], k.high), low = s.at(k.aimX[i], k.low);
        Aim* aim = aimAt(level, k.aimRadius * s.h, high);
        if (i == 0) glideForever(aim, high, low, k.glide, k.rate);
        else glideForever(aim, low, high, k.glide, k.rate);
    }
    aimAt(level, k.aimRadius * s.h, s.at(k.stillAim.x, k.stillAim.y));
}

// ---- id 39 (position 38) ----
// Three bows nested at the left, a player on each, shooting at two still targets and one that
// rides up and down behind them.
struct NestedBows {
    Vec2 at{0.27f, 0.5f};
    std::array<float, 3> scales{1.0f, 0.9f, 0.8f};
    std::array<int, 3> dots{0, 20, 40};
    std::array<float, 3> rotation{90, 60, 120};
    std::array<float, 3> rotationScale{0.7f, 0.75f, 0.8f};
    float aimRadius = 0.14f; // × H
    std::array<Vec2, 2> stillAims{Vec2{0.65f, 0.65f}, Vec2{0.65f, 0.35f}};
    float movingX = 0.8f, high = 0.8f, low = 0.2f; // × W, × H
    float glide = 2.0f;
};
constexpr NestedBows kNestedBows;

void recipe39(Level0& level) {
    const auto& k = kNestedBows;
    const Screen s(level);
    for (size_t i = 0; i < k.scales.size(); ++i) {
        Path* bow = shapeAt(level, "bow", k.scales[i], s.at(k.at.x, k.at.y));
        walker(level, bow,
               {.dot = k.dots[i], .rotation = k.rotation[i], .rotationScale = k.rotationScale[i], .active = i == 0,
                .cycleRound = true});
    }
    for (const Vec2 at : k.stillAims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
    const Vec2 high = s.at(k.movingX, k.high), low = s.at(k.movingX, k.low);
    glideForever(aimAt(level, k.aimRadius * s.h, high), high, low, k.glide);
}

// ---- id 47 (position 39) ----
// A Christmas tree on its trunk with a star on top: three players round the tree, one round
// the star, and targets hung about it like baubles.
struct ChristmasTree {
    Vec2 trunk{0.5f, 0.16f};
    std::array<int, 3> treeDots{0, 21, 42};
    std::array<float, 3> treeRotation{0, 120, 240};
    int starDot = 0;
    float starRotation = 45, starRotationScale = 1.2f;
    float aimRadius = 0.145f; // × H
    std::array<Vec2, 4> aims{Vec2{0.1f, 0.4f}, Vec2{0.25f, 0.8f}, Vec2{0.75f, 0.8f}, Vec2{0.9f, 0.4f}};
};
constexpr ChristmasTree kChristmasTree;

void recipe47(Level0& level) {
    const auto& k = kChristmasTree;
    const Screen s(level);
    const std::vector<Path*> parts = stacked(level, 1.0f, s.at(k.trunk.x, k.trunk.y),
                                             {{"christmasTreePart"}, {"christmasTree", 0.5f, 0.5f},
                                              {"christmasTreeStar", 0.5f, 0.3f}});
    if (parts.size() != 3) return;
    for (size_t i = 0; i < k.treeDots.size(); ++i)
        walker(level, parts[1],
               {.dot = k.treeDots[i], .rotation = k.treeRotation[i], .active = i == 0, .cycleRound = true});
    walker(level, parts[2],
           {.dot = k.starDot, .rotation = k.starRotation, .rotationScale = k.starRotationScale, .cycleRound = true});
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

// ---- id 41 (position 40) ----
// Rotating squares travelling: four open squares ride up and down in alternate directions,
// turning a full turn each way, each with a target in its middle and a player on its rim.
struct TravellingSquares {
    std::array<float, 4> x{0.2f, 0.4f, 0.6f, 0.8f}; // × W
    float low = 0.2f, high = 0.8f;                  // × H
    float aimSize = 0.6f;                           // × the square's width
    float ride = 4.0f;                              // seconds each way, turning 360
    std::array<int, 4> dots{0, 7, 14, 21};
    std::array<float, 4> rotation{0, 90, 180, 270};
};
constexpr TravellingSquares kTravellingSquares;

void recipe41(Level0& level) {
    const auto& k = kTravellingSquares;
    const Screen s(level);
    for (size_t i = 0; i < k.x.size(); ++i) {
        const bool up = i % 2 == 0;
        const Vec2 from = s.at(k.x[i], up ? k.low : k.high), to = s.at(k.x[i], up ? k.high : k.low);
        Path* square = shapeAt(level, "rect_open", 1.0f, from);
        if (!square) continue;
        const engine::Size size = square->getContentSize();
        aimAt(level, k.aimSize * size.width, {0.5f * size.width, 0.5f * size.height}, square);
        walker(level, square, {.dot = k.dots[i], .rotation = k.rotation[i], .active = i == 3, .instantJump = true});
        forever(square, {engine::Spawn::create(engine::MoveTo::create(k.ride, to), engine::RotateBy::create(k.ride, 360)),
                         engine::Spawn::create(engine::MoveTo::create(k.ride, from),
                                               engine::RotateBy::create(k.ride, -360))});
    }
}

// ---- id 40 (position 41) ----
// Hill tracks: two players drive over each of two hilly roads, jumping back to the road's start
// at its end, while a column of targets sways from side to side.
struct HillTracks {
    std::array<const char*, 2> hills{"hillpath_0", "hillpath_1"};
    std::array<Vec2, 2> at{Vec2{0.2f, 0.3f}, Vec2{0.8f, 0.65f}};
    std::array<int, 2> dots{0, 17};
    std::array<float, 2> rotation{0, 180};
    float aimRadius = 0.125f; // × H
    float left = 0.45f, right = 0.55f; // × W
    std::array<float, 4> aimY{0.2f, 0.4f, 0.6f, 0.8f};
    std::array<float, 4> sway{1.25f, 1.35f, 1.45f, 1.55f}; // seconds each way
};
constexpr HillTracks kHillTracks;

void recipe40(Level0& level) {
    const auto& k = kHillTracks;
    const Screen s(level);
    for (size_t h = 0; h < k.hills.size(); ++h) {
        Path* hill = shapeAt(level, k.hills[h], 1.0f, s.at(k.at[h].x, k.at[h].y));
        for (size_t i = 0; i < k.dots.size(); ++i) {
            Player* player = walker(level, hill,
                                    {.dot = k.dots[i], .rotation = k.rotation[i], .active = h == 0 && i == 0,
                                     .cycleRound = true, .instantJump = true});
            if (player) player->setPtype(PLAYER::NORMAL);
        }
    }
    for (size_t i = 0; i < k.aimY.size(); ++i) {
        const Vec2 from = s.at(k.left, k.aimY[i]), to = s.at(k.right, k.aimY[i]);
        glideForever(aimAt(level, k.aimRadius * s.h, from), from, to, k.sway[i]);
    }
}

// ---- id 42 (position 42) ----
// Two turning triangles: three players walk the one on the left; on the right, unseen walkers
// carry the three targets round a triangle of invisible dots.
struct TwoTriangles {
    Vec2 shooters{0.3f, 0.5f}, targets{0.7f, 0.5f};
    float turn = 16.0f; // seconds a turn
    std::array<int, 3> dots{0, 14, 28};
    std::array<float, 3> rotation{0, 120, 240};
    float speed = 0.8f;
    float carrierSpeed = 0.6f;
    float aimRadius = 0.14f; // × H: on a wide screen a smaller target passed in five frames
};
constexpr TwoTriangles kTwoTriangles;

void recipe42(Level0& level) {
    const auto& k = kTwoTriangles;
    const Screen s(level);
    Path* walked = shapeAt(level, "triangle", 1.0f, s.at(k.shooters.x, k.shooters.y));
    Path* hidden = shapeAt(level, "triangle", 1.0f, s.at(k.targets.x, k.targets.y));
    if (hidden) hidden->setPointsVisible(false);
    spinForever(walked, {{360, k.turn}});
    spinForever(hidden, {{360, k.turn}});
    for (size_t i = 0; i < k.dots.size(); ++i)
        walker(level, walked,
               {.dot = k.dots[i], .rotation = k.rotation[i], .speed = k.speed, .active = i == 0, .cycleRound = true});
    if (!hidden) return;
    // The carriers only walk: they are not the level's players, so no tap ever launches them
    // and the level ends when the three shooters are spent.
    for (int dot : k.dots) {
        auto carrier = Player::createWithSize(level.getPlayerSize());
        if (!carrier) continue;
        hidden->addChild(carrier);
        carrier->setPath(hidden);
        carrier->setPositionAtPathPoint(dot);
        carrier->setSpeedScale(k.carrierSpeed);
        carrier->setPathCycleRound(true);
        carrier->setAutoRotate(false);
        carrier->setDisableTail(true);
        carrier->getBody()->setVisible(false);
        const engine::Size size = carrier->getContentSize();
        aimAt(level, k.aimRadius * s.h, {0.5f * size.width, 0.5f * size.height}, carrier);
    }
}

// ---- id 19 (position 43) ----
// Field of rotating frames: two nests of ten unseen frames, each pair of copies one size up,
// all turning together; six players stand still on six of them, facing as their frames turn.
struct RotatingFrames {
    std::array<Vec2, 2> nests{Vec2{0.3f, 0.5f}, Vec2{0.7f, 0.5f}};
    float smallest = 0.5f, step = 0.1f; // scales 0.5, 0.5, 0.6, 0.6, ... 1.4, 1.4
    int sizes = 10;
    float turn = 5.0f; // seconds a turn
    // The players: which frame (0 to 19, in the order made) and which dot of it.
    std::array<int, 6> frames{4, 11, 16, 5, 10, 17};
    std::array<int, 6> dots{0, 8, 16, 4, 12, 20};
    std::array<float, 6> rotation{0, 60, 120, 180, 240, 300};
    int armed = 0; // index into the players above
    float aimRadius = 0.14f; // × H
    std::array<Vec2, 6> aims{Vec2{0.5f, 0.15f}, Vec2{0.5f, 0.5f}, Vec2{0.5f, 0.85f},
                             Vec2{0.1f, 0.18f}, Vec2{0.9f, 0.8f}, Vec2{0.1f, 0.82f}};
};
constexpr RotatingFrames kRotatingFrames;

void recipe19(Level0& level) {
    const auto& k = kRotatingFrames;
    const Screen s(level);
    std::vector<Path*> frames;
    for (int size = 0; size < k.sizes; ++size)
        for (const Vec2 nest : k.nests) {
            Path* frame = shapeAt(level, "rectangle_0", k.smallest + size * k.step, s.at(nest.x, nest.y));
            if (frame) frame->setPointsVisible(false);
            spinForever(frame, {{360, k.turn}});
            frames.push_back(frame);
        }
    for (size_t i = 0; i < k.frames.size(); ++i)
        walker(level, frames[k.frames[i]],
               {.dot = k.dots[i], .rotation = k.rotation[i], .speed = 0, .active = static_cast<int>(i) == k.armed,
                .autoRotate = false, .cycleRound = true});
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

const RecipeEntry kSeasonTwoClosingRecipes[] = {
    {5, recipe5},   {48, recipe48}, {38, recipe38}, {39, recipe39}, {47, recipe47},
    {41, recipe41}, {40, recipe40}, {42, recipe42}, {19, recipe19},
};

} // namespace

const RecipeGroup kSeasonTwoClosing{kSeasonTwoClosingRecipes};

} // namespace game
