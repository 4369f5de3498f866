// The third season, play positions 53 to 67. These levels lay themselves out in the level's
// 16:9 play frame and are its children, so that a very wide or a 4:3 screen keeps them inside it.
#include <array>
#include <memory>
#include <vector>

#include "engine/actions/ActionEase.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/base/Random.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/Recipes.h"
#include "game/levels/recipes/Vocabulary.h"

namespace game {

namespace {

using engine::Vec2;
using namespace recipe;
using Actions = std::vector<engine::Ref<engine::FiniteTimeAction>>;

Vec2 at(const PlayFrame& f, Vec2 fraction) { return f.at(fraction.x, fraction.y); }

// ---- id 55 (position 53) ----
// One upright track at the left with two fire drops facing right; three targets bob in a row,
// each a different way through its round, so they line up only now and then.
struct BobbingRow {
    Vec2 line{0.2f, 0.5f};
    float lineLength = 0.5f; // × F.h
    std::array<float, 2> steps{0, 100};
    float speed = 1.25f;
    float aimRadius = 0.125f; // × H, times the row's factors
    std::array<float, 3> aimFactor{1.0f, 0.9f, 0.8f};
    float firstX = 0.5f, stepX = 0.15f; // × F.w
    float low = 0.4f, high = 0.6f;      // × F.h
    float bob = 1.0f;                   // seconds from one end to the other
    // Where each target starts its round, as a share of it: 0 at the bottom on its way up, 0.5 at
    // the top on its way down.
    std::array<float, 3> start{0.0f, 0.35f, 0.5f};
};
constexpr BobbingRow kBobbingRow;

void recipe55(Level0& level) {
    const auto& k = kBobbingRow;
    const PlayFrame f(level);
    const Screen s(level);
    Path* line = lineAt(level, k.lineLength * f.h, at(f, k.line), 90, f.node);
    for (size_t i = 0; i < k.steps.size(); ++i)
        walker(level, line,
               {.step = k.steps[i], .speed = k.speed, .active = i == 0, .autoRotate = false, .stepUp = true,
                .type = Player::kFireDrop});
    for (size_t i = 0; i < k.aimFactor.size(); ++i) {
        const float x = k.firstX + i * k.stepX;
        // The round from the start: on to the end it is heading for, back to the other end, and
        // up or down again to where it began.
        const bool up = k.start[i] < 0.5f;
        const float done = up ? 2 * k.start[i] : 2 * k.start[i] - 1; // of the leg it starts on
        const Vec2 ahead = f.at(x, up ? k.high : k.low), behind = f.at(x, up ? k.low : k.high);
        const Vec2 begin = behind + (ahead - behind) * done;
        Actions round{engine::MoveTo::create(k.bob * (1 - done), ahead), engine::MoveTo::create(k.bob, behind)};
        if (done > 0) round.push_back(engine::MoveTo::create(k.bob * done, begin));
        forever(aimAt(level, k.aimRadius * k.aimFactor[i] * s.h, begin, f.node), round);
    }
}

// ---- id 56 (position 54) ----
// A staircase across the middle, the same size on every screen; three fire drops climb it, each
// pointing its own fixed way, so the tap is the moment its line crosses the targets: two big
// targets at the sides and three small ones on the diagonal across the stairs. Each of the first
// two drops can take two targets at once, and the last takes what is left.
struct Staircase {
    std::array<int, 3> dots{0, 24, 40};
    std::array<float, 3> rotation{76.5f, 315, 263}; // the right pair, the diagonal's upper pair, the left
    float speed = 4.5f; // a brisk climb: each line crosses its targets in a few frames
    float bigRadius = 0.115f;   // × H
    float smallRadius = 0.08f;  // × F.h
    std::array<Vec2, 2> big{Vec2{0.125f, 0.5f}, Vec2{0.875f, 0.5f}};
    std::array<Vec2, 3> small{Vec2{0.5f, 0.5f}, Vec2{0.41f, 0.66f}, Vec2{0.595f, 0.335f}};
};
constexpr Staircase kStaircase;

void recipe56(Level0& level) {
    const auto& k = kStaircase;
    const PlayFrame f(level);
    const Screen s(level);
    Path* stairs = shapeAtNoAspect(level, "stairs_zigzag", 1.0f, f.at(0.5f, 0.5f), f.node);
    for (size_t i = 0; i < k.dots.size(); ++i)
        walker(level, stairs,
               {.dot = k.dots[i], .rotation = k.rotation[i], .speed = k.speed, .active = i == 0, .autoRotate = false,
                .cycleRound = false, .type = Player::kFireDrop});
    for (const Vec2 p : k.big) aimAt(level, k.bigRadius * s.h, at(f, p), f.node);
    for (const Vec2 p : k.small) aimAt(level, k.smallRadius * f.h, at(f, p), f.node);
}

// ---- id 54 (position 55) ----
// Propeller: a little biplane, its two wings the tracks, climbs and sways across the sky with
// its propeller a spinning blur; six players ride the wings.
struct Propeller {
    std::array<float, 6> steps{0, 10, 20, 0, 80, 100}; // three on the upper wing, three on the lower
    std::array<float, 6> rotationScale{1.0f, 1.05f, 1.1f, 1.15f, 1.2f, 1.25f};
    std::array<float, 4> strutAngles{120, 145, 60, 35};
    float strutX = 0.2f; // × the wing's length, from the middle: the two braces
    Vec2 climb{0.25f, 0.1f}; // × (F.w, F.h), moved there in 3.0 and back in 5.0
    float aimRadius = 0.085f; // × H
    std::array<Vec2, 6> aims{Vec2{0.15f, 0.85f}, Vec2{0.45f, 0.9f}, Vec2{0.75f, 0.85f},
                             Vec2{0.9f, 0.55f},  Vec2{0.88f, 0.2f}, Vec2{0.6f, 0.1f}};
};
constexpr Propeller kPropeller;

void recipe54(Level0& level) {
    const auto& k = kPropeller;
    const PlayFrame f(level);
    const Screen s(level);
    const engine::Color3B red{214, 91, 69}, brown{150, 62, 33};
    engine::Sprite* plane = carrier(level, {0, 0}, f.at(0.5f - 0.15f, 0.4f) - Vec2(0, 0.05f * f.w), f.node);
    if (!plane) return;
    plane->setRotation(-17.5f);

    const float length = 0.35f * f.w;
    const float strut = 0.265f * length, thickness = 0.05f * length;
    const float gap = 0.5f * strut * 0.866f; // half the height of a brace at 60 degrees
    std::array<Path*, 2> wings{};
    for (int i = 0; i < 2; ++i) {
        wings[i] = lineAt(level, length, {0, i == 0 ? gap : -gap}, 0, plane);
        if (wings[i]) wings[i]->setPointsColor(red);
    }
    auto picture = [&](const char* file, float width, Vec2 p) -> engine::Sprite* {
        auto sprite = engine::Sprite::create(file);
        if (!sprite || sprite->getContentSize().width <= 0) return nullptr;
        sprite->setScale(width / sprite->getContentSize().width);
        sprite->setPosition(p);
        plane->addChild(sprite);
        return sprite.get();
    };
    const Vec2 nose(0.5f * length + 0.5f * 0.165f * length, 0);
    if (engine::Sprite* hub = picture("path_dot_0.png", 0.165f * length, nose)) hub->setColor(red);
    spinForever(picture("propBlur_white.png", 0.45f * length, nose), {{360, 0.1f}});
    for (size_t i = 0; i < k.strutAngles.size(); ++i) {
        auto piece = engine::Sprite::create();
        if (!piece) continue;
        piece->setContentSize({strut, thickness});
        piece->setColor(brown);
        piece->setRotation(k.strutAngles[i]);
        piece->setPosition({(i < 2 ? 1.0f : -1.0f) * k.strutX * length, 0});
        plane->addChild(piece);
    }
    for (size_t i = 0; i < k.steps.size(); ++i)
        walker(level, wings[i < 3 ? 0 : 1],
               {.step = k.steps[i], .speed = 0, .rotationScale = k.rotationScale[i], .active = i == 0});
    for (const Vec2 p : k.aims) aimAt(level, k.aimRadius * s.h, at(f, p), f.node);

    spinForever(plane, {{35, 3.0f}, {-35, 3.0f}});
    const Vec2 climb(k.climb.x * f.w, k.climb.y * f.h);
    forever(plane, {engine::MoveBy::create(3.0f, climb), engine::MoveBy::create(5.0f, -climb)});
}

// ---- id 53 (position 56) ----
// Two short spinning bars, each with a target above and below it; two players ride each bar
// and spin on their own.
struct SpinningBars {
    std::array<Vec2, 2> bars{Vec2{0.3f, 0.5f}, Vec2{0.7f, 0.5f}};
    float barLength = 0.11f;   // × F.w
    float turn = 1.5f;         // seconds a turn; the first bar turns anticlockwise
    float aimRadius = 0.065f;  // × F.w
    float aimOffset = 0.2f;    // × F.h, from the bar to each of its targets
    std::array<float, 2> steps{20, 80};
    std::array<float, 4> rotationScale{1.0f, 1.1f, 1.15f, 1.25f};
    float speed = 1.0f;
};
constexpr SpinningBars kSpinningBars;

void recipe53(Level0& level) {
    const auto& k = kSpinningBars;
    const PlayFrame f(level);
    for (size_t b = 0; b < k.bars.size(); ++b) {
        Path* bar = lineAt(level, k.barLength * f.w, at(f, k.bars[b]), 0, f.node);
        if (!bar) continue;
        for (size_t i = 0; i < k.steps.size(); ++i)
            walker(level, bar,
                   {.step = k.steps[i], .rotation = i == 0 ? 0.0f : 180.0f, .speed = k.speed,
                    .rotationScale = k.rotationScale[2 * b + i], .active = b == 0 && i == 0, .stepUp = i == 0,
                    .stepDown = i != 0});
        const Vec2 middle(0.5f * bar->getContentSize().width, 0.5f * bar->getContentSize().height);
        for (float side : {1.0f, -1.0f}) aimAt(level, k.aimRadius * f.w, middle + Vec2(0, side * k.aimOffset * f.h), bar);
        spinForever(bar, {{b == 0 ? -360.0f : 360.0f, k.turn}});
    }
}

// ---- id 57 (position 57) ----
// A house: two players on the roof, three on the walls, the last of them a fire drop. None of
// them spins: each points its own fixed way and its line sweeps across its target as it walks.
// The first tap sends both roof players out through the slopes to the two upper targets; a hit
// that leaves four players releases the second and the third, so the next tap sends the two
// outer wall players to the low targets at the sides, and the fire drop last takes the two
// targets in a row on the left.
struct House {
    Vec2 walls{0.5f, 0.3f};
    std::array<int, 2> roofDots{0, 39};
    std::array<int, 3> wallDots{0, 44, 78};
    std::array<float, 5> rotation{315, 45, 270, 90, 270};
    float speed = 4.5f; // a brisk walk: each line sweeps its target in a few frames
    std::array<float, 6> aimRadius{0.085f, 0.085f, 0.115f, 0.115f, 0.115f, 0.125f}; // × H
    std::array<Vec2, 6> aims{Vec2{0.27f, 0.66f}, Vec2{0.73f, 0.66f}, Vec2{0.16f, 0.2f},
                             Vec2{0.84f, 0.2f},  Vec2{0.25f, 0.35f}, Vec2{0.1f, 0.35f}};
};
constexpr House kHouse;

void recipe57(Level0& level) {
    const auto& k = kHouse;
    const PlayFrame f(level);
    const Screen s(level);
    Path* roof = shapeAt(level, "house_top", 1.0f, at(f, k.walls), f.node);
    Path* walls = shapeAt(level, "house_top_bottom", 0.9f, at(f, k.walls), f.node);
    if (roof && walls)
        roof->setPosition(walls->getPosition() +
                          Vec2(0, 0.5f * (walls->getContentSize().height + roof->getContentSize().height)));
    for (size_t i = 0; i < k.roofDots.size(); ++i)
        walker(level, roof,
               {.dot = k.roofDots[i], .rotation = k.rotation[i], .speed = k.speed, .active = true,
                .autoRotate = false, .cycleRound = true});
    for (size_t i = 0; i < k.wallDots.size(); ++i) {
        const size_t n = k.roofDots.size() + i;
        walker(level, walls,
               {.dot = k.wallDots[i], .rotation = k.rotation[n], .speed = k.speed, .autoRotate = false,
                .cycleRound = true, .type = i + 1 == k.wallDots.size() ? Player::kFireDrop : Player::kDrop});
    }
    for (size_t i = 0; i < k.aims.size(); ++i) aimAt(level, k.aimRadius[i] * s.h, at(f, k.aims[i]), f.node);

    Level0* self = &level;
    level.hitTargetCallback = [self](Aim*, Player*) {
        const auto players = self->getPlayers();
        if (players.size() != 4) return;
        players[1]->setActive(true);
        players[2]->setActive(true);
    };
}

// ---- id 60 (position 59) ----
// Bouncing boxes: two targets leap off two little boxes, which squash as they land; one
// player walks an upright track at the left.
void recipe60(Level0& level) {
    const PlayFrame f(level);
    std::array<Path*, 2> boxes{shapeAt(level, "squarelittle", 0.35f, f.at(0.7f, 0.1f), f.node),
                               shapeAt(level, "squarelittle", 0.35f, f.at(0.85f, 0.2f), f.node)};
    for (size_t i = 0; i < boxes.size(); ++i) {
        Path* box = boxes[i];
        if (!box) continue;
        const engine::Size size = box->getContentSize();
        Aim* aim = aimAt(level, size.width, box->getPosition(), f.node);
        if (!aim) continue;
        aim->setPositionY(box->getPositionY() + 0.5f * size.height + 0.5f * aim->getContentSize().height);
        auto squash = [box, size] {
            box->runAction(
                engine::EaseElasticOut::create(engine::JumpBy::create(0.6f, {0, 0}, -0.8f * size.height, 1), 0.8f));
        };
        auto bounce = [aim, f, squash] {
            forever(aim, {engine::JumpBy::create(1.4f, {0, 0}, 0.7f * f.h, 1), engine::CallFunc::create(squash)});
        };
        if (i == 0) bounce();
        else aim->runAction(engine::Sequence::create({engine::DelayTime::create(0.3f), engine::CallFunc::create(bounce)}));
    }
    Path* line = lineAt(level, 0.3f * f.h, f.at(0.1f, 0.5f), 90, f.node);
    // A fire drop, so that its one flight can take both targets.
    walker(level, line,
           {.step = 0, .speed = 1.35f, .rotationScale = 0, .active = true, .stepUp = true, .type = Player::kFireDrop});
}

// ---- id 61 (position 60) ----
// Two turrets: a long and a short bar turning on their hubs, a fire drop fixed on each; the
// targets stand on plates in pairs, each pair in line with one turret. A few seconds in,
// each bar snaps round half a turn on its hub.
struct Turrets {
    std::array<Vec2, 2> hubs{Vec2{0.25f, 0.5f}, Vec2{0.75f, 0.5f}};
    std::array<float, 2> length{0.25f, 0.14f}; // × F.h
    std::array<float, 2> angle{45, -45};
    std::array<std::pair<float, float>, 2> spin{std::pair{180.0f, 1.45f}, std::pair{-540.0f, 6.0f}}; // by, seconds
    float snapAfter = 4.5f;
    std::array<float, 2> snapSeconds{2.0f, 2.3f};
    float snapPeriod = 0.2f;
    // Each fire drop's turn on its bar: the first lines up with its pair soon after the start,
    // the second half a second later.
    std::array<float, 2> gunner{-40, 0};
    float aimRadius = 0.075f; // × F.w
    float plate = 1.3f;       // × the target's width
    engine::Color3B plateColor{58, 66, 80};
    std::array<Vec2, 4> aims{Vec2{0.37f, 0.64f}, Vec2{0.46f, 0.74f}, Vec2{0.63f, 0.36f}, Vec2{0.54f, 0.26f}};
};
constexpr Turrets kTurrets;

void recipe61(Level0& level) {
    const auto& k = kTurrets;
    const PlayFrame f(level);
    std::array<Path*, 2> bars{};
    for (size_t i = 0; i < bars.size(); ++i) {
        engine::Sprite* hub = carrier(level, {0, 0}, at(f, k.hubs[i]), f.node);
        if (!hub) continue;
        bars[i] = lineAt(level, k.length[i] * f.h, {0, 0}, k.angle[i], hub);
        Player* gunner = walker(level, bars[i],
                                {.step = 50, .rotation = k.gunner[i], .active = i == 0,
                                 .autoRotate = false, .type = Player::kFireDrop});
        if (gunner) {
            gunner->setStopMove(true); // it never walks, so it is put on its spot here
            gunner->setPosition(bars[i]->getPointByPathStep(50));
        }
        spinForever(hub, {k.spin[i]});
    }
    for (const Vec2 p : k.aims) {
        // The plate sits under the ring as the target's child: a target inside a scaled node
        // would be struck only by what crosses its scaled-down box.
        Aim* aim = aimAt(level, k.aimRadius * f.w, at(f, p), f.node);
        auto plate = engine::Sprite::create("path_dot_0.png");
        if (!aim || !plate || plate->getContentSize().width <= 0) continue;
        const engine::Size own = aim->getContentSize();
        plate->setScale(k.plate * own.width / plate->getContentSize().width);
        plate->setColor(k.plateColor);
        plate->setPosition({0.5f * own.width, 0.5f * own.height});
        aim->addChild(plate, -1);
    }
    level.runAction(engine::Sequence::create(
        {engine::DelayTime::create(k.snapAfter), engine::CallFunc::create([bars] {
             for (size_t i = 0; i < bars.size(); ++i)
                 if (bars[i])
                     bars[i]->runAction(engine::EaseElasticOut::create(engine::RotateBy::create(k.snapSeconds[i], 180),
                                                                      k.snapPeriod));
         })}));
}

// ---- id 62 (position 61) ----
// Looking eye: two eyes watch from above, their pupils darting about; four players on three
// short tracks below, two launched by each tap.
struct LookingEye {
    std::array<Vec2, 2> eyes{Vec2{0.38f, 0.8f}, Vec2{0.62f, 0.8f}};
    std::array<Vec2, 3> lines{Vec2{0.25f, 0.22f}, Vec2{0.5f, 0.18f}, Vec2{0.75f, 0.22f}};
    std::array<float, 3> lineAngles{90, 75, 105};
    // Which track each player walks, and its speed; all start at step 0 and shoot straight up.
    std::array<int, 4> track{0, 2, 1, 1};
    std::array<float, 4> speed{1.2f, 1.35f, 1.2f, 1.35f};
    std::array<float, 4> aimRadius{0.06f, 0.06f, 0.05f, 0.05f}; // × F.w
    std::array<Vec2, 4> aims{Vec2{0.25f, 0.55f}, Vec2{0.75f, 0.55f}, Vec2{0.5f, 0.45f}, Vec2{0.5f, 0.6f}};
    float sway = 0.08f;        // × F.w, each target's swing either side, neighbours opposite
    float swaySeconds = 2.0f;  // from one side to the other
    // The pupils: each draw picks a number from 0 to drawRange; below lookBelow or above
    // lookAbove the pupil darts to a new point. Each axis of that point is the eye's size times
    // lookCentre + (a factor from lookMin to lookMax, less their middle).
    float drawEvery = 0.05f; // seconds
    int drawRange = 100, lookBelow = 4, lookAbove = 96;
    float lookMin = 0.75f, lookMax = 0.85f, lookCentre = 0.52f;
    float dart = 0.4f;
    float pulseEvery = 1.6f; // seconds between two pulses of the eyes
};
constexpr LookingEye kLookingEye;

constexpr int kLookTag = 111, kOtherLookTag = 222;

void recipe62(Level0& level) {
    const auto& k = kLookingEye;
    const PlayFrame f(level);
    level.setSwitchActivePlayers(2);
    for (const Vec2 e : k.eyes) {
        Path* eye = shapeAt(level, "eyePart1", 0.28f, at(f, e), f.node);
        if (!eye) continue;
        const engine::Size size = eye->getContentSize();
        const Vec2 middle(0.5f * size.width, 0.5f * size.height);
        Path* iris = shapeAt(level, "eyePart2", 0.28f, middle, eye);
        if (!iris) continue;
        shapeAt(level, "eyePart3", 0.28f, {0.5f * iris->getContentSize().width, 0.5f * iris->getContentSize().height},
                iris);
        forever(eye, {engine::ScaleTo::create(0.08f, 1.05f), engine::ScaleTo::create(0.03f, 1.0f),
                      engine::DelayTime::create(k.pulseEvery)});
        auto look = [iris, size](int tag) {
            if (iris->getActionByTag(tag)) return;
            auto axis = [](float extent) {
                const float middle = 0.5f * (k.lookMin + k.lookMax);
                return extent * (k.lookCentre + engine::Random::floatInRange(k.lookMin, k.lookMax) - middle);
            };
            // Across first, then up: two draws as a constructor's arguments would come in
            // whichever order the compiler likes.
            const float across = axis(size.width);
            const Vec2 to(across, axis(size.height));
            auto move = engine::EaseInOut::create(engine::MoveTo::create(k.dart, to), 2);
            move->setTag(tag);
            iris->runAction(move);
        };
        forever(eye, {engine::DelayTime::create(k.drawEvery), engine::CallFunc::create([look] {
                          const int draw = engine::Random::intInRange(0, k.drawRange);
                          if (draw < k.lookBelow) look(kLookTag);
                          else if (draw > k.lookAbove) look(kOtherLookTag);
                      })});
    }
    std::array<Path*, 3> tracks{};
    for (size_t i = 0; i < tracks.size(); ++i)
        tracks[i] = lineAt(level, 0.18f * f.h, at(f, k.lines[i]), k.lineAngles[i], f.node);
    for (size_t i = 0; i < k.track.size(); ++i) {
        Path* track = tracks[k.track[i]];
        // Straight up on the screen, whatever the track's tilt.
        const float up = track ? -track->getRotation() : 0;
        walker(level, track,
               {.step = 0, .rotation = up, .speed = k.speed[i], .active = i < 2, .autoRotate = false, .stepUp = true});
    }
    for (size_t i = 0; i < k.aims.size(); ++i) {
        const float side = (i % 2 == 0 ? 1.0f : -1.0f) * k.sway * f.w;
        Aim* aim = aimAt(level, k.aimRadius[i] * f.w, at(f, k.aims[i]) - Vec2(side, 0), f.node);
        auto glide = [](Vec2 by) { return engine::EaseSineInOut::create(engine::MoveBy::create(k.swaySeconds, by)); };
        forever(aim, {glide({2 * side, 0}), glide({-2 * side, 0})});
    }
}

// ---- id 63 (position 62) ----
// A small rounded wave at the bottom with three slow fire drops facing straight up; four
// targets chase one another round a square above it. Where a target on the top side passes
// over one on the bottom side, one drop can take both.
struct WaveAndSquare {
    Vec2 wave{0.42f, 0.15f};
    std::array<int, 3> dots{22, 0, 12};
    float speed = 0.5f;
    float aimRadius = 0.065f; // × F.w
    // A square small enough that its targets, a side in each move, pass the drops slowly.
    std::array<Vec2, 4> corners{Vec2{0.34f, 0.52f}, Vec2{0.34f, 0.8f}, Vec2{0.66f, 0.8f}, Vec2{0.66f, 0.52f}};
    float move = 1.2f; // seconds from one corner to the next
};
constexpr WaveAndSquare kWaveAndSquare;

void recipe63(Level0& level) {
    const auto& k = kWaveAndSquare;
    const PlayFrame f(level);
    Path* wave = shapeAt(level, "rounded_wave", 0.4f, at(f, k.wave), f.node);
    for (size_t i = 0; i < k.dots.size(); ++i)
        walker(level, wave,
               {.dot = k.dots[i], .rotation = 0, .speed = k.speed, .active = i == 0, .autoRotate = false,
                .cycleRound = false, .type = Player::kFireDrop});
    for (size_t i = 0; i < k.corners.size(); ++i) {
        Aim* aim = aimAt(level, k.aimRadius * f.w, at(f, k.corners[i]), f.node);
        Actions tour;
        for (size_t step = 1; step <= k.corners.size(); ++step)
            tour.emplace_back(engine::MoveTo::create(k.move, at(f, k.corners[(i + step) % k.corners.size()])));
        forever(aim, tour);
    }
}

// ---- id 64 (position 63) ----
// Boxes: a big box swings above a rail, two small boxes spin in the upper corners with a
// target in each, two hidden ones carry targets back and forth, and one sits in the big box.
struct Boxes {
    Vec2 bigBox{0.5f, 0.5f};
    float swing = 45, swingSeconds = 1.5f;
    Vec2 rail{0.5f, 0.1f};
    float railLength = 0.4f; // × F.w
    std::array<Vec2, 2> spinners{Vec2{0.15f, 0.78f}, Vec2{0.85f, 0.78f}};
    std::array<std::array<Vec2, 2>, 2> travellers{std::array{Vec2{0.25f, 0.3f}, Vec2{0.75f, 0.3f}},
                                                   std::array{Vec2{0.75f, 0.85f}, Vec2{0.25f, 0.85f}}};
    float travel = 3.0f;
    float period = 0.9f;      // of the elastic eases: a long one swings the boxes round in one
                              // sweep, without the quick shivers that left a frame or two to hit
    float aimRadius = 0.12f; // × F.w
    // The box's two players turn slowly: the last, a fire drop, must point through the two
    // targets left in the corner at once. A 4:3 screen shrinks the targets, and the drops turn
    // slower still there.
    float turn = 0.6f, turnOn4by3 = 0.4f;
    engine::Color3B dots{146, 211, 245};
    std::array<int, 2> boxDots{0, 16};
};
constexpr Boxes kBoxes;

void recipe64(Level0& level) {
    const auto& k = kBoxes;
    const PlayFrame f(level);
    auto elastic = [](engine::ActionInterval* a) { return engine::EaseElasticInOut::create(a, k.period); };

    Path* big = shapeAt(level, "simple_rect_4", 1.25f, at(f, k.bigBox), f.node);
    if (big) big->setPointsColor(k.dots);
    Path* inner = shapeAt(level, "simple_rect_4", 1.0f, at(f, k.bigBox), f.node);
    if (inner) inner->setScale(0.5f);
    forever(big, {elastic(engine::RotateTo::create(k.swingSeconds, k.swing)),
                  elastic(engine::RotateTo::create(k.swingSeconds, -k.swing))});
    forever(inner, {elastic(engine::RotateBy::create(1.0f, 90)), elastic(engine::RotateBy::create(3.0f, 360))});
    std::vector<Path*> spinners;
    for (const Vec2 p : k.spinners) {
        Path* box = shapeAt(level, "simple_rect_4", 1.0f, at(f, p), f.node);
        forever(box, {elastic(engine::RotateBy::create(1.0f, 90)), elastic(engine::RotateBy::create(3.0f, 360))});
        spinners.push_back(box);
    }
    std::vector<Path*> travellers;
    for (const auto& [from, to] : k.travellers) {
        Path* box = shapeAt(level, "simple_rect_4", 1.0f, at(f, from), f.node);
        if (box) box->setPointsVisible(false);
        forever(box, {elastic(engine::MoveTo::create(k.travel, at(f, to))), elastic(engine::MoveTo::create(k.travel, at(f, from)))});
        travellers.push_back(box);
    }
    Path* rail = lineAt(level, k.railLength * f.w, at(f, k.rail), 0, f.node);

    walker(level, rail, {.step = 0, .speed = 1.2f, .active = true, .autoRotate = true, .stepUp = true});
    for (size_t i = 0; i < k.boxDots.size(); ++i)
        walker(level, big,
               {.dot = k.boxDots[i], .rotation = 90.0f * i,
                .rotationScale = SpaceDirector::getInstance()->isAspectRatio4to3() ? k.turnOn4by3 : k.turn,
                .autoRotate = true, .cycleRound = true,
                .type = i == 1 ? Player::kFireDrop : Player::kDrop});
    for (Path* box : spinners)
        if (box) aimAt(level, k.aimRadius * f.w, {0.5f * box->getContentSize().width, 0.5f * box->getContentSize().height}, box);
    for (Path* box : travellers)
        if (box) aimAt(level, k.aimRadius * f.w, {0.5f * box->getContentSize().width, 0.5f * box->getContentSize().height}, box);
}

// ---- id 66 (position 64) ----
// One box turning fast then slow, one player on it, one target bobbing at the right.
struct TurningBox {
    Vec2 box{0.3f, 0.5f};
    std::array<float, 2> turns{2.5f, 5.0f}; // seconds for each whole turn
    float aimSize = 0.35f;                  // × the box's width
    Vec2 aimFrom{0.7f, 0.42f}, aimTo{0.7f, 0.58f};
    float move = 1.0f;
    int dot = 0;
    float rotation = 315; // facing out and ahead, so the quick first turn sweeps it past the target
};
constexpr TurningBox kTurningBox;

void recipe66(Level0& level) {
    const auto& k = kTurningBox;
    const PlayFrame f(level);
    Path* box = shapeAt(level, "just_box", 1.0f, at(f, k.box), f.node);
    walker(level, box, {.dot = k.dot, .rotation = k.rotation, .active = true, .autoRotate = false, .cycleRound = true});
    spinForever(box, {{360, k.turns[0]}, {360, k.turns[1]}});
    const float width = box ? box->getContentSize().width : 0;
    forever(aimAt(level, k.aimSize * width, at(f, k.aimFrom), f.node),
            {engine::MoveTo::create(k.move, at(f, k.aimTo)), engine::MoveTo::create(k.move, at(f, k.aimFrom))});
}

// ---- id 67 (position 65) ----
// Bonus player or failure: three drops walk a hand, a fire drop rides it inside three rings.
// The drops must break the innermost ring; the fire drop is then freed for what is left.
constexpr int kInnerRingTag = 123;

void recipe67(Level0& level) {
    const PlayFrame f(level);
    auto hand = Path::createPath(PathParser::getInstance()->pathData("hand", {f.w, f.h}), 1.0f, false);
    if (!hand) return;
    hand->setAnchorPoint({0.5f, 0.25f});
    hand->setPosition(f.at(0.5f, 0.5f));
    f.node->addChild(hand);
    hand->setPositionY(hand->getPositionY() - 0.25f * hand->getContentSize().height);
    level.addPath(hand);

    const std::array<int, 4> points{40, 60, 80, 140};
    const std::array<float, 4> rotation{0, 30, 60, 90};
    const std::array<float, 4> rotationScale{1.0f, 1.1f, 1.2f, 1.3f};
    for (size_t i = 0; i < 3; ++i)
        walker(level, hand,
               {.dot = points[i], .rotation = rotation[i], .rotationScale = rotationScale[i], .active = i == 1,
                .autoRotate = true, .cycleRound = true});
    auto fire = Player::createWithSize(level.getPlayerSize(), Player::kFireDrop);
    if (!fire) return;
    hand->addChild(fire);
    fire->setPath(hand.get());
    fire->setPositionAtPathPoint(points[3]);
    fire->setRotation(rotation[3]);
    fire->setRotationScale(rotationScale[3]);
    fire->setAutoRotate(true);
    fire->setPathCycleRound(true);
    fire->setActive(false);
    const float fireHeight = fire->getBoundingBox().size.height;
    const Vec2 fireMiddle(0.5f * fire->getContentSize().width, 0.5f * fire->getContentSize().height);
    for (int i = 0; i < 3; ++i) {
        Aim* ring = aimAt(level, (2.5f + 0.3f * i) * fireHeight, fireMiddle, fire.get());
        if (ring && i == 0) ring->setTag(kInnerRingTag);
    }
    const float handHeight = hand->getContentSize().height;
    for (int i = 0; i < 3; ++i) aimAt(level, (0.15f + 0.025f * i) * handHeight, f.at(0.475f, 0.365f), f.node);

    Level0* self = &level;
    engine::Ref<Player> reserve = fire;
    level.hitTargetCallback = [self, reserve](Aim*, Player*) {
        if (!self->getPlayers().empty()) return;
        for (const auto& aim : self->getAims())
            if (aim->getTag() == kInnerRingTag) {
                self->playerSwingOutsideScene(nullptr);
                return;
            }
        self->addPlayer(reserve.get());
        reserve->setActive(true);
        self->hitTargetCallback = nullptr; // the hook is a copy while it runs
    };
}

// ---- id 68 (position 67) ----
// Two big turning circles, a wall of targets between them: four on top, five below. Each tap
// launches one dot from each circle, a fire drop from the left and a plain drop from the right,
// and arms the next two. The circles' dots keep a quarter turn apart, so the two of a tap meet
// at one height only where the rows stand; the plain drop takes the row's right end, the fire
// drop the rest. The plain drops are what let the last tap end: a fire drop still flying when
// the last target goes would leave the screen and lose the level.
struct TwoWheels {
    std::array<Vec2, 2> circles{Vec2{0.2f, 0.5f}, Vec2{0.8f, 0.5f}};
    float diameter = 0.6f; // × F.h
    float turn = 5.0f;
    std::array<float, 4> steps{0, 25, 50, 75}; // in launch order: left, right, left, right
    float speed = 5.0f;                        // the dots meet a row for about an eighth of a second
    float aimSize = 0.1f;                      // × the circle's width
    // Half the circle's height times √½ above and below the middle: where the two dots of a tap
    // stand at the same height.
    float top = 0.712f, bottom = 0.288f; // × F.h
    std::array<float, 4> topColumns{0.41f, 0.47f, 0.53f, 0.59f};
    std::array<float, 5> bottomColumns{0.38f, 0.44f, 0.5f, 0.56f, 0.62f};
};
constexpr TwoWheels kTwoWheels;

void recipe68(Level0& level) {
    const auto& k = kTwoWheels;
    const PlayFrame f(level);
    level.setSwitchActivePlayers(2);
    std::array<Path*, 2> circles{};
    for (size_t c = 0; c < circles.size(); ++c) {
        circles[c] = circleAt(level, k.diameter * f.h, at(f, k.circles[c]), f.node);
        spinForever(circles[c], {{c == 0 ? -360.0f : 360.0f, k.turn}});
    }
    for (size_t i = 0; i < k.steps.size(); ++i) {
        const size_t c = i % 2;
        walker(level, circles[c],
               {.step = k.steps[i], .rotation = c == 0 ? 90.0f : 270.0f, .speed = k.speed, .active = i < 2, .autoRotate = false,
                .stepUp = true, .type = c == 0 ? Player::kFireDrop : Player::kDrop},
               f.node);
    }
    const float width = circles[0] ? circles[0]->getContentSize().width : 0;
    // A 4:3 screen shrinks the circles, and the height where the two dots of a tap meet comes
    // nearer the middle with them: the rows follow it (elsewhere the factor is 1).
    const float shrink = width > 0 ? width / (k.diameter * f.h) : 1.0f;
    const float top = 0.5f + (k.top - 0.5f) * shrink, bottom = 0.5f + (k.bottom - 0.5f) * shrink;
    for (const float x : k.topColumns) aimAt(level, k.aimSize * width, f.at(x, top), f.node);
    for (const float x : k.bottomColumns) aimAt(level, k.aimSize * width, f.at(x, bottom), f.node);
}

// The season's levels by id.
const RecipeEntry kRecipes[] = {
    {55, recipe55}, {54, recipe54}, {53, recipe53}, {60, recipe60}, {62, recipe62}, {64, recipe64}, {66, recipe66},
    {67, recipe67},
    {68, recipe68},
    {57, recipe57},
    {56, recipe56},
    {61, recipe61},
    {63, recipe63},
};

} // namespace

const RecipeGroup kSeasonThree{kRecipes};

} // namespace game
