// The second season from its start, play positions 17 to 26.
#include <array>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {

using engine::Vec2;
using namespace recipe;

// ---- id 32 (position 17) ----
// A square of four short tracks round a spinning bull's-eye; the targets tour the screen's
// corners, each a corner ahead of the next.
struct FrameOfLines {
    float lineLength = 0.3f; // × H
    float offset = 0.2f;     // × H, from the centre to each track
    // Where each track's player starts (percent of the track), how it first faces, and how
    // fast it spins; the last one is armed.
    std::array<float, 4> startStep{0, 25, 50, 75};
    std::array<float, 4> rotation{0, 90, 180, 270};
    std::array<float, 4> rotationScale{1.0f, 1.05f, 1.1f, 1.15f};
    float ringStep = 0.045f; // × H, the bull's-eye rings' diameters k × ringStep, k = 0 to 4
    float ringTurn = 10.0f;  // seconds a turn
    float aimRadius = 0.125f;        // × H
    std::array<Vec2, 4> corners{Vec2{0.2f, 0.15f}, Vec2{0.2f, 0.85f}, Vec2{0.8f, 0.85f}, Vec2{0.8f, 0.15f}};
    float cornerToCorner = 5.0f; // seconds, eased in and out at rate 2
};
constexpr FrameOfLines kFrameOfLines;

void recipe32(Level0& level) {
    const auto& k = kFrameOfLines;
    const Screen s(level);
    const Vec2 centre = s.at(0.5f, 0.5f);
    // Above, below, right and left of the centre; the last two stand upright.
    const std::array<Vec2, 4> offsets{Vec2{0, k.offset * s.h}, Vec2{0, -k.offset * s.h}, Vec2{k.offset * s.h, 0},
                                      Vec2{-k.offset * s.h, 0}};
    for (size_t i = 0; i < offsets.size(); ++i) {
        Path* line = lineAt(level, k.lineLength * s.h, centre + offsets[i], i < 2 ? 0.0f : 90.0f);
        walker(level, line,
               {.step = k.startStep[i], .rotation = k.rotation[i], .rotationScale = k.rotationScale[i],
                .active = i + 1 == offsets.size(), .autoRotate = true});
    }
    for (int ring = 0; ring <= 4; ++ring) spinForever(circleAt(level, ring * k.ringStep * s.h, centre), {{360, k.ringTurn}});
    for (size_t i = 0; i < k.corners.size(); ++i) {
        Aim* aim = aimAt(level, k.aimRadius * s.h, s.at(k.corners[i].x, k.corners[i].y));
        std::vector<engine::Ref<engine::FiniteTimeAction>> tour;
        for (size_t step = 1; step <= k.corners.size(); ++step) {
            const Vec2 next = k.corners[(i + step) % k.corners.size()];
            tour.emplace_back(engine::EaseInOut::create(engine::MoveTo::create(k.cornerToCorner, s.at(next.x, next.y)), 2));
        }
        forever(aim, tour);
    }
}

// ---- id 50 (position 18) ----
// Spinning carriers: two players ride an upright zigzag; each target wobbles on a short arm.
void recipe50(Level0& level) {
    const Screen s(level);

    Path* zigzag = shapeAt(level, "zigzag", 1.5f, s.at(0.5f, 0.5f));
    if (zigzag) zigzag->setRotation(90);
    const int last = zigzag ? static_cast<int>(zigzag->points().size()) - 1 : 0;
    walkers(level, zigzag,
            {{.dot = 0, .rotation = 30, .speed = 1.25f, .rotationScale = 1.25f, .active = true, .autoRotate = true,
              .cycleRound = false},
             {.dot = last, .rotation = 65, .speed = 1.25f, .rotationScale = 1.25f, .autoRotate = true,
              .cycleRound = false}});

    const float side = 0.135f * s.h;
    for (const Vec2 at : {s.at(0.8f, 0.7f), s.at(0.2f, 0.3f)}) {
        engine::Sprite* arm = carrier(level, {side, side}, at);
        if (!arm) continue;
        arm->setAnchorPoint({0.5f, -0.5f});
        aimAt(level, 0.14f * s.h, {side * 0.5f, side * 0.5f}, arm);
        spinForever(arm, {{25, 0.2f}, {-25, 0.2f}});
    }
}

// ---- id 26 (position 19) ----
// The whole scene rides one carrier up and down: a circle with four players, rails above and
// below it, and two pairs of targets in penalty boxes at the screen's sides.
void recipe26(Level0& level) {
    const Screen s(level);
    const Vec2 centre = s.at(0.5f, 0.5f);
    engine::Sprite* scene = carrier(level, {1, 2 * s.h}, centre);
    if (!scene) return;
    // Everything is laid out as it stands while the carrier rests at the centre.
    auto onScene = [scene](Vec2 screen) { return scene->convertToNodeSpace(screen); };

    Path* circle = circleAt(level, 0.25f * s.h, onScene(centre), scene);
    const float circleWidth = circle ? circle->getContentSize().width : 0;
    const float circleHeight = circle ? circle->getContentSize().height : 0;
    for (float step : {0.0f, 25.0f, 50.0f, 75.0f})
        walker(level, circle,
               {.step = step, .active = step == 25.0f, .autoRotate = true, .tailLightTimeScale = 3.0f,
                .tailOnlyForMyPath = true},
               scene);

    // The rails run on out of the screen above and below the circle, centred this far from it.
    const float distance = 0.5f * s.h + 0.5f * circleHeight + level.getPlayerWidth();
    for (int pass = 0; pass < 2; ++pass) {
        const bool above = pass == 0;
        lineAt(level, 1.35f * s.h, onScene(centre + Vec2(0, above ? distance : -distance)), above ? 90.0f : 270.0f,
               scene);
    }

    for (bool left : {true, false}) {
        auto box = Path::createPath(PathParser::getInstance()->pathData("footbal_rect"), 1.0f, false);
        if (!box) continue;
        const float boxWidth = box->getContentSize().width, boxHeight = box->getContentSize().height;
        const Vec2 at(left ? 0.75f * boxWidth : s.w - 0.75f * boxWidth, 0.5f * s.h);
        box->setPosition(onScene(at));
        if (!left) box->setRotation(180);
        box->setPointsVisible(false);
        scene->addChild(box);
        level.addPath(box);
        for (float side : {0.25f, -0.25f})
            aimAt(level, 0.625f * circleWidth, onScene(at + Vec2(0, side * boxHeight)), scene);
    }

    scene->setPosition(centre - Vec2(0, 0.33f * s.h));
    auto glide = [](Vec2 to) { return engine::EaseInOut::create(engine::MoveTo::create(3.0f, to), 2); };
    forever(scene, {glide(centre + Vec2(0, 0.33f * s.h)), glide(centre - Vec2(0, 0.33f * s.h))});
}

// ---- id 10 (position 20) ----
// Jumping aims: two targets leap across the screen over a sine-wave track, one a second
// behind the other after their first leap together.
void recipe10(Level0& level) {
    const Screen s(level);

    Path* wave = shapeAt(level, "sinusoid", 0.75f, s.at(0.5f, 0.25f));
    const int last = wave ? static_cast<int>(wave->points().size()) - 1 : 0;
    walkers(level, wave,
            {{.dot = 0, .rotation = 50, .active = true, .cycleRound = false},
             {.dot = last, .rotation = 100, .cycleRound = false}});

    for (float rest : {3.5f, 2.5f}) {
        Aim* aim = aimAt(level, 0.125f * s.h, {0, 0.25f * s.h});
        if (!aim) continue;
        const float width = aim->getContentSize().width;
        const Vec2 start(-2 * width, 0.25f * s.h);
        aim->setPosition(start);
        forever(aim, {engine::JumpTo::create(10.0f, {s.w + 2 * width, 0.25f * s.h}, 0.65f * s.h, 1),
                      engine::MoveTo::create(0, start), engine::DelayTime::create(rest)});
    }
}

// ---- id 14 (position 21) ----
// Four players on a matrix walked row by row, two each way, and a target in each corner.
struct Matrix {
    float scale = 1.35f;
    std::array<int, 4> dots{20, 40, 60, 80};
    std::array<float, 4> rotation{30, 60, 90, 120};
    float speed = 1.0f;
    float rotationScale = 0.75f; // a slower spin keeps every tap's window at six frames or more
    float aimRadius = 0.135f;    // × H
    std::array<Vec2, 4> aims{Vec2{0.15f, 0.3f}, Vec2{0.15f, 0.7f}, Vec2{0.85f, 0.7f}, Vec2{0.85f, 0.3f}};
};
constexpr Matrix kMatrix;

void recipe14(Level0& level) {
    const auto& k = kMatrix;
    const Screen s(level);
    Path* matrix = shapeAt(level, "matriks", k.scale, s.at(0.5f, 0.5f));
    for (size_t i = 0; i < k.dots.size(); ++i) {
        const bool down = i % 2 == 0;
        walker(level, matrix,
               {.dot = k.dots[i], .rotation = k.rotation[i], .speed = k.speed, .rotationScale = k.rotationScale,
                .active = i == 0, .stepUp = !down, .stepDown = down});
    }
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

// ---- id 46 (position 22) ----
// A potted cactus: three players round the cactus, the targets either side and above it.
struct PottedCactus {
    Vec2 pot{0.5f, 0.15f};
    std::array<int, 3> dots{0, 30, 60};
    std::array<float, 3> rotation{200, 320, 80};
    float speed = 1.0f;
    float rotationScale = 1.0f;
    float aimRadius = 0.135f; // × H
    std::array<Vec2, 3> aims{Vec2{0.15f, 0.4f}, Vec2{0.85f, 0.4f}, Vec2{0.5f, 0.85f}};
};
constexpr PottedCactus kPottedCactus;

void recipe46(Level0& level) {
    const auto& k = kPottedCactus;
    const Screen s(level);
    const std::vector<Path*> parts = stacked(level, 1.0f, s.at(k.pot.x, k.pot.y),
                                             {{"cactusCupBottom"}, {"cactusCupTop", 0.5f, 0.78f},
                                              {"cactusTree", 0.75f, 0.5f}});
    Path* tree = parts.size() == 3 ? parts[2] : nullptr;
    for (size_t i = 0; i < k.dots.size(); ++i)
        walker(level, tree,
               {.dot = k.dots[i], .rotation = k.rotation[i], .speed = k.speed, .rotationScale = k.rotationScale,
                .active = i == 0, .autoRotate = true, .cycleRound = true, .instantJump = true});
    for (const Vec2 at : k.aims) aimAt(level, k.aimRadius * s.h, s.at(at.x, at.y));
}

// ---- id 15 (position 23) ----
// A bird at full size on every screen; two players walk it opposite ways under a pair of
// targets that swap places with an elastic swing.
struct Bird {
    Vec2 at{0.5f, 0.35f};
    float rotationScale = 1.25f;
    int firstDot = 20, secondDot = 40;
    float firstRotation = 0, secondRotation = 180;
    float aimRadius = 0.12f; // × H
    Vec2 left{0.25f, 0.725f}, right{0.75f, 0.725f};
    float swap = 2.5f;    // seconds from one point to the other
    float period = 2.0f;  // of the elastic ease
};
constexpr Bird kBird;

void recipe15(Level0& level) {
    const auto& k = kBird;
    const Screen s(level);
    Path* bird = shapeAtNoAspect(level, "bird", 1.0f, s.at(k.at.x, k.at.y));
    walker(level, bird,
           {.dot = k.firstDot, .rotation = k.firstRotation, .rotationScale = k.rotationScale, .active = true,
            .stepUp = true, .rotationReverse = true});
    walker(level, bird,
           {.dot = k.secondDot, .step = 30, .rotation = k.secondRotation, .rotationScale = k.rotationScale,
            .stepDown = true});
    const Vec2 left = s.at(k.left.x, k.left.y), right = s.at(k.right.x, k.right.y);
    auto swing = [](Vec2 to) { return engine::EaseElasticInOut::create(engine::MoveTo::create(k.swap, to), k.period); };
    for (const auto& [from, to] : {std::pair{left, right}, std::pair{right, left}})
        forever(aimAt(level, k.aimRadius * s.h, from), {swing(to), swing(from)});
}

// ---- id 17 (position 25) ----
// Noughts and crosses: the targets are the noughts of a winning diagonal, shot from two rails
// at the screen's sides, one player on the left and two faster ones on the right, all spinning
// as they slide.
struct NoughtsAndCrosses {
    float scale = 1.25f;
    float aimSize = 0.2f;   // × the board's width
    float diagonal = 0.33f; // × the board's size, from its centre to a corner nought
    float railLength = 0.5f; // × H
    float leftRail = 0.075f, rightRail = 0.925f; // × W
    float leftSpeed = 1.0f;
    std::array<float, 2> rightSpeeds{2.0f, 3.0f};
    float rotationScale = 0.6f;
    // How each player first faces along its rail (0: across the screen to the right).
    float leftRotation = -60, rightRotation = 120;
};
constexpr NoughtsAndCrosses kNoughtsAndCrosses;

void recipe17(Level0& level) {
    const auto& k = kNoughtsAndCrosses;
    const Screen s(level);
    const Vec2 centre = s.at(0.5f, 0.5f);
    Path* board = shapeAt(level, "xo", k.scale, centre);
    const engine::Size size = board ? board->getContentSize() : engine::Size();
    const Vec2 corner(k.diagonal * size.width, k.diagonal * size.height);
    aimRow(level, k.aimSize * size.width, {centre, centre + corner, centre - corner});

    // The rails stand upright; a player faces across the screen when it faces along its rail.
    Path* left = lineAt(level, k.railLength * s.h, s.at(k.leftRail, 0.5f), 90);
    walker(level, left,
           {.rotation = k.leftRotation, .speed = k.leftSpeed, .rotationScale = k.rotationScale, .active = true, .autoRotate = true});
    Path* right = lineAt(level, k.railLength * s.h, s.at(k.rightRail, 0.5f), 90);
    for (float speed : k.rightSpeeds)
        walker(level, right, {.rotation = k.rightRotation, .speed = speed, .rotationScale = k.rotationScale, .autoRotate = true});
}

// ---- id 43 (position 26) ----
// Sinking coffee: a cup stacked from its parts; each hit drinks some of the coffee, and the
// last player rides the coffee's surface down to the cup's bottom.
void recipe43(Level0& level) {
    const Screen s(level);
    const std::vector<Path*> cup = stacked(level, 1.15f, s.at(0.3f, 0.4f),
                                           {{"coffeeCupBottom"}, {"coffeeCupMiddle", 0.56f, 0.5f},
                                            {"coffeeCupTop", 0.85f, 0.5f, 0, 5}});
    if (cup.size() != 3) return;
    Path* bottom = cup[0];
    Path* top = cup[2];
    const engine::Size bottomSize = bottom->getContentSize(), topSize = top->getContentSize();

    shapeAt(level, "coffeeCupElement", 1.15f,
            top->getPosition() + Vec2(-0.535f * topSize.width, 0.785f * topSize.height));
    Path* wave = shapeAt(level, "coffeeWave", 1.15f, bottom->getPosition() + Vec2(0, 0.25f * bottomSize.height));
    if (!wave) return;

    walker(level, top, {.dot = 0, .active = true, .autoRotate = true, .cycleRound = false, .instantJump = false});
    walker(level, bottom, {.dot = 0, .autoRotate = true, .cycleRound = false, .instantJump = false});
    auto rider = Player::createWithSize(level.getPlayerSize());
    if (rider) {
        wave->addChild(rider);
        rider->setPosition({0.5f * wave->getContentSize().width, 0.5f * wave->getContentSize().height});
        rider->setAutoRotate(false);
        rider->setRotation(90);
        rider->setActive(false);
        level.addPlayer(rider);
    }

    aimRow(level, 0.14f * s.h, {s.at(0.7f, 0.75f), s.at(0.7f, 0.25f), s.at(0.7f, 0.5f)});

    auto fadeDots = [](const std::vector<engine::Ref<engine::Sprite>>& dots, float after) {
        for (const auto& dot : dots)
            dot->runAction(engine::Sequence::create(engine::DelayTime::create(after), engine::FadeTo::create(0.2f, 0)));
    };
    const float cupFloor = bottom->getPositionY() - 0.5f * bottomSize.height;
    const float sip = 0.437f * bottomSize.height;
    Level0* self = &level;
    level.hitTargetCallback = [self, wave, cupFloor, sip, fadeDots](Aim*, Player*) {
        const size_t left = self->getPlayers().size();
        if (left == 2) {
            wave->runAction(engine::MoveTo::create(1.5f, wave->getPosition() - Vec2(0, sip)));
            const auto dots = wave->getDots();
            if (!dots.empty()) fadeDots({dots.front(), dots.back()}, 1.2f);
        } else if (left == 1) {
            wave->stopAllActions();
            wave->runAction(engine::MoveTo::create(1.0f, {wave->getPositionX(), cupFloor}));
            fadeDots(wave->getDots(), 0.8f);
        }
    };
}

const RecipeEntry kSeasonTwoOpeningRecipes[] = {
    {32, recipe32}, {50, recipe50}, {26, recipe26}, {10, recipe10}, {14, recipe14},
    {46, recipe46}, {15, recipe15}, {17, recipe17}, {43, recipe43},
};

} // namespace

const RecipeGroup kSeasonTwoOpening{kSeasonTwoOpeningRecipes};

} // namespace game
