// The middle of the second season, play positions 27 to 34: the spiral, the nested stars, the
// light bulb, the Big Dipper, the arrow that launches two at a time, the figure one, the seed
// of life and pacman.
#include <cmath>
#include <numbers>
#include <utility>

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

// A position given as fractions of the screen.
Vec2 on(const Screen& s, Vec2 fraction) { return s.at(fraction.x, fraction.y); }

// A drop on a shape: its dot, the way it faces and spins, and whether it starts armed.
struct Rider {
    int dot;
    float rotation;
    float rotationScale;
    float speed;
    bool active;
};

Walk walkOf(const Rider& r) {
    Walk w;
    w.dot = r.dot;
    w.rotation = r.rotation;
    w.rotationScale = r.rotationScale;
    w.speed = r.speed;
    w.active = r.active;
    return w;
}

// ---- id 33 ----
// The spiral: four slow drops on a spiral that turns once in 16 s; a target on each side.
namespace spiral {
constexpr float kScale = 1.0f;
constexpr Vec2 kAt{0.5f, 0.5f};
constexpr float kTurnSeconds = 16.0f;
// The drops spin the other way from the spiral, so they sweep round more slowly.
constexpr bool kSpinAgainstTheTurn = true;
constexpr Rider kRiders[] = {
    {0, 0, 1.0f, 0.5f, true},
    {20, 90, 1.05f, 0.5f, false},
    {40, 180, 1.1f, 0.5f, false},
    {60, 270, 1.15f, 0.5f, false},
};
constexpr float kAimSize = 0.125f; // of H
constexpr Vec2 kAims[] = {{0.1f, 0.5f}, {0.9f, 0.5f}, {0.5f, 0.85f}, {0.5f, 0.15f}};
} // namespace spiral

void recipe33(Level0& level) {
    const Screen s(level);
    Path* track = recipe::shapeAt(level, "spiral", spiral::kScale, on(s, spiral::kAt));
    for (const Rider& r : spiral::kRiders) {
        Walk w = walkOf(r);
        w.autoRotate = true;
        w.rotationReverse = spiral::kSpinAgainstTheTurn;
        recipe::walker(level, track, w);
    }
    for (Vec2 at : spiral::kAims) recipe::aimAt(level, spiral::kAimSize * s.h, on(s, at));
    recipe::spinForever(track, {{360, spiral::kTurnSeconds}});
}

// ---- id 7 ----
// Three nested stars, each drawn twice: the drops walk an invisible copy and light up the
// visible one. The two outer drops share the big star; the innermost drop shoots first.
namespace stars {
constexpr float kScales[] = {0.8f, 0.675f, 0.55f};
constexpr float kDrop = 0.015f; // each smaller star sits lower by this share of its height
struct StarRider {
    int star; // index into kScales
    Rider rider;
};
// The drops walk a little slower than the stars are drawn, so a wide screen's longer shots
// still have room.
constexpr StarRider kRiders[] = {
    {0, {30, 35, 1.0f, 0.8f, false}},
    {0, {90, 35, 1.0f, 0.8f, false}},
    {1, {25, 36, 1.25f, 0.8f, false}},
    {2, {12, 37, 1.5f, 0.8f, true}},
};
constexpr float kAimSize = 0.135f; // of H
constexpr Vec2 kAims[] = {{0.2f, 0.22f}, {0.2f, 0.78f}, {0.8f, 0.78f}, {0.8f, 0.22f}};
} // namespace stars

void recipe7(Level0& level) {
    const Screen s(level);
    Path* running[std::size(stars::kScales)] = {};
    Path* lit[std::size(stars::kScales)] = {};
    for (size_t k = 0; k < std::size(stars::kScales); ++k) {
        const Vec2 centre = s.at(0.5f, 0.5f);
        running[k] = recipe::shapeAt(level, "star", stars::kScales[k], centre);
        lit[k] = recipe::shapeAt(level, "star", stars::kScales[k], centre);
        if (!running[k] || !lit[k]) return;
        const float lower = static_cast<float>(k) * stars::kDrop * running[k]->getContentSize().height;
        running[k]->setPositionY(centre.y - lower);
        lit[k]->setPositionY(centre.y - lower);
        running[k]->setPointsVisible(false);
    }
    for (const auto& [star, r] : stars::kRiders) {
        Walk w = walkOf(r);
        w.cycleRound = true;
        Player* p = recipe::walker(level, running[star], w);
        if (p) p->setTailPath(lit[star]);
    }
    for (Vec2 at : stars::kAims) recipe::aimAt(level, stars::kAimSize * s.h, on(s, at));
}

// ---- id 45 ----
// The light bulb, lying on its side and facing the targets; when the last drop has struck,
// the glass lights up and seven rays shine round it.
namespace bulb {
constexpr engine::Color3B kLit{250, 250, 250};
struct Ray {
    Vec2 at; // share of the glass's width (x) and height (y) from its centre
    float angle;
};
constexpr Ray kRays[] = {
    {{0.63f, -0.43f}, 45}, {{0.8f, 0.05f}, 0},  {{0.58f, 0.54f}, -45},   {{0, 0.78f}, 90},
    {{-0.58f, 0.54f}, 45}, {{-0.8f, 0.05f}, 0}, {{-0.63f, -0.43f}, -45},
};
} // namespace bulb

void recipe45(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;
    PathParser* shapes = PathParser::getInstance().get();

    auto holder = engine::Node::create();
    holder->setPosition({0.25f * w, 0.5f * h});
    holder->setRotation(90);
    level.addChild(holder);

    auto glass = Path::createPath(shapes->pathData("bulbPart1"), 1, false);
    holder->addChild(glass);
    level.addPath(glass);
    const float bw = glass->getContentSize().width, bh = glass->getContentSize().height;

    auto glint = Path::createPath(shapes->pathData("bulbPart2"), 1, false);
    glint->setPosition({-0.21f * bw, 0.23f * bw});
    holder->addChild(glint);
    level.addPath(glint);

    const std::pair<const char*, float> bands[] = {{"bulbBottom1", 0.6f}, {"bulbBottom2", 0.7f}, {"bulbBottom3", 0.8f}};
    for (const auto& [name, below] : bands) {
        auto band = Path::createPath(shapes->pathData(name), 1, false);
        band->setPosition({0, -below * bh});
        holder->addChild(band);
        level.addPath(band);
    }

    for (float y : {0.2f, 0.8f}) {
        auto aim = Aim::createWithRadius(0.145f * h);
        aim->setPosition({0.8f * w, y * h});
        level.addChild(aim);
        level.addAim(aim);
    }

    for (Path* track : {glass.get(), glint.get()}) {
        auto player = Player::createWithSize(level.getPlayerSize());
        track->addChild(player);
        player->setPath(track);
        player->setAutoRotate(true);
        player->setPathCycleRound(false);
        player->setInstantJumpOnPathEnd(false);
        player->setPositionAtPathPoint(0);
        player->setActive(track == glass.get());
        level.addPlayer(player);
    }

    // Plain pointers: the level owns the holder and both bulb paths for its life.
    Level0* self = &level;
    engine::Node* carrier = holder.get();
    Path* lamp[] = {glass.get(), glint.get()};
    level.hitTargetCallback = [self, carrier, lamp, bw, bh](Aim*, Player*) {
        if (!self->getPlayers().empty()) return;
        for (Path* part : lamp)
            for (const auto& dot : part->dots()) {
                dot->stopAllActions();
                dot->runAction(engine::TintTo::create(0.3f, bulb::kLit));
            }
        const Vec2 b = lamp[0]->getPosition();
        for (const bulb::Ray& r : bulb::kRays) {
            auto ray = Path::createLine(0.3f * bw, r.angle);
            ray->setPointsColor(bulb::kLit);
            ray->setPosition({b.x + r.at.x * bw, b.y + r.at.y * bh});
            // Not registered as a track: the won level whitens its tracks' dots and stops what
            // they are doing, which would leave the rays unlit.
            carrier->addChild(ray);
            for (const auto& dot : ray->dots()) {
                dot->setOpacity(0);
                dot->runAction(engine::FadeTo::create(0.3f, 255));
            }
        }
    };
}

// ---- id 25 ----
// The Big Dipper: the drops walk an invisible copy of its lines and light up the visible one;
// the seven stars are drawn over it in their own colour. Targets below to the left.
namespace dipper {
constexpr float kScale = 1.5f;
constexpr Vec2 kAt{0.5f, 0.6f};
constexpr engine::Color3B kStarColour{250, 236, 178};
constexpr Rider kRiders[] = {
    {0, 0, 0.8f, 1.0f, true},
    {2, 120, 0.8f, 1.1f, false},
    {4, 240, 0.8f, 1.2f, false},
};
constexpr float kAimSize = 0.125f; // of H
constexpr Vec2 kAims[] = {{0.1f, 0.5f}, {0.2f, 0.35f}, {0.3f, 0.2f}};
} // namespace dipper

void recipe25(Level0& level) {
    const Screen s(level);
    Path* running = recipe::shapeAt(level, "big_bear_stars_path", dipper::kScale, on(s, dipper::kAt));
    Path* lines = recipe::shapeAt(level, "big_bear_stars_path", dipper::kScale, on(s, dipper::kAt));
    Path* starPicture = recipe::shapeAt(level, "big_bear_stars", dipper::kScale, on(s, dipper::kAt));
    if (!running || !lines || !starPicture) return;
    running->setPointsVisible(false);
    starPicture->setPointsColor(dipper::kStarColour);
    for (const Rider& r : dipper::kRiders) {
        Player* p = recipe::walker(level, running, walkOf(r));
        if (p) p->setTailPath(lines);
    }
    for (Vec2 at : dipper::kAims) recipe::aimAt(level, dipper::kAimSize * s.h, on(s, at));
}

// ---- id 23 ----
// Two at a time: five drops on an arrowhead, all facing the targets, which stand in the same
// arrowhead a little further on; each tap launches two and arms the next two.
void recipe23(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;
    level.setSwitchActivePlayers(2);

    auto arrow = Path::createPath(PathParser::getInstance()->pathData("arrow_0"), 1, false);
    arrow->setAnchorPoint({1, 0.5f});
    arrow->setPosition({0.3f * w, 0.5f * h});
    level.addChild(arrow);
    level.addPath(arrow);

    const int dots[] = {0, 16, 4, 12, 8};
    for (int k = 0; k < 5; ++k) {
        auto player = Player::createWithSize(level.getPlayerSize());
        arrow->addChild(player);
        player->setPath(arrow);
        player->setRotation(90);
        player->setAutoRotate(false);
        player->setPathCycleRound(false);
        player->setPositionAtPathPoint(dots[k]);
        player->setActive(k == 2 || k == 4);
        level.addPlayer(player);
    }

    const engine::Size size = arrow->getContentSize();
    const float d = std::sqrt(size.width * size.width + size.height * 0.5f * size.height * 0.5f) - 0.0325f * w;
    const Vec2 c(0.7f * w + 0.0325f * w, 0.5f * h);
    const auto along = [&](float angle, float dist) {
        const float a = angle * std::numbers::pi_v<float> / 180;
        return c + Vec2(engine::math::sin(a) * dist, engine::math::cos(a) * dist);
    };
    const Vec2 targets[] = {c, along(45, d / 2), along(45, d), along(135, d / 2), along(135, d)};
    for (const Vec2& at : targets) {
        auto aim = Aim::createWithRadius(0.065f * w);
        aim->setPosition(at);
        level.addChild(aim);
        level.addAim(aim);
    }
}

// ---- id 52 ----
// The figure one: a drop at each end, the one on the flag shooting first; a target on each side.
namespace figureOne {
constexpr float kScale = 1.0f;
constexpr Vec2 kAt{0.5f, 0.5f};
constexpr Rider kFirst{0, 60, 1.0f, 1.0f, true};
constexpr float kLastRotation = 200;
constexpr float kAimSize = 0.16f; // of H
constexpr Vec2 kAims[] = {{0.1f, 0.5f}, {0.9f, 0.5f}};
} // namespace figureOne

void recipe52(Level0& level) {
    const Screen s(level);
    Path* one = recipe::shapeAt(level, "figure1", figureOne::kScale, on(s, figureOne::kAt));
    if (!one) return;
    recipe::walker(level, one, walkOf(figureOne::kFirst));
    const int last = static_cast<int>(one->points().size()) - 1;
    recipe::walker(level, one, walkOf({last, figureOne::kLastRotation, 1.0f, 1.0f, false}));
    for (Vec2 at : figureOne::kAims) recipe::aimAt(level, figureOne::kAimSize * s.h, on(s, at));
}

// ---- id 13 ----
// The seed of life at the left edge; four drops walk it two each way, lighting their track,
// and four targets slide up and down in columns across the screen, each at its own pace.
namespace seed {
constexpr float kScale = 1.0f;
constexpr Vec2 kAt{0.1f, 0.5f}; // its left edge, half way up
// The drops turn slowly, so that each points at its sliding target a little longer.
constexpr Rider kRiders[] = {
    {0, 0, 0.5f, 1.0f, false},
    {20, 30, 0.5f, 1.0f, true},
    {40, 60, 0.5f, 1.0f, false},
    {60, 90, 0.5f, 1.0f, false},
};
constexpr float kAimSize = 0.135f; // of H
struct Slider {
    float x;       // of W
    bool fromTop;  // starts at the top of its run
    float seconds; // one way
};
constexpr Slider kAims[] = {{0.35f, true, 2.0f}, {0.5f, false, 2.25f}, {0.65f, true, 2.5f}, {0.8f, false, 2.75f}};
constexpr float kTop = 0.75f, kBottom = 0.25f; // of H
constexpr float kEaseRate = 2.5f;
} // namespace seed

void recipe13(Level0& level) {
    const Screen s(level);
    Path* track = recipe::shapeAt(level, "seedoflife", seed::kScale, on(s, seed::kAt));
    if (!track) return;
    track->setAnchorPoint({0, 0.5f});
    bool up = true;
    for (const Rider& r : seed::kRiders) {
        Walk w = walkOf(r);
        w.stepUp = up;
        w.stepDown = !up;
        w.cycleRound = true;
        w.tailOnOwnPath = true;
        recipe::walker(level, track, w);
        up = !up;
    }
    for (const seed::Slider& a : seed::kAims) {
        const Vec2 top = s.at(a.x, seed::kTop), bottom = s.at(a.x, seed::kBottom);
        Aim* aim = recipe::aimAt(level, seed::kAimSize * s.h, a.fromTop ? top : bottom);
        const auto slide = [&](Vec2 to) {
            return engine::EaseInOut::create(engine::MoveTo::create(a.seconds, to), seed::kEaseRate);
        };
        recipe::forever(aim, {slide(a.fromTop ? bottom : top), slide(a.fromTop ? top : bottom)});
    }
}

// ---- id 24 ----
// Pacman facing a row of targets that grow from the nearest to the farthest, as if to eat
// them; three drops follow each other round him, a little faster each.
namespace pacman {
constexpr float kScale = 1.25f;
constexpr Vec2 kAt{0.25f, 0.5f};
constexpr Rider kRiders[] = {
    {0, 0, 0.85f, 1.0f, false},
    {2, 30, 0.85f, 1.1f, true},
    {4, 60, 0.85f, 1.2f, false},
};
constexpr float kAimSize = 0.175f; // of H, times the factor of each target
constexpr std::pair<float, float> kAims[] = {{0.5f, 0.8f}, {0.675f, 0.9f}, {0.85f, 1.0f}}; // x of W, factor
constexpr float kRowY = 0.5f;                                                              // of H
} // namespace pacman

void recipe24(Level0& level) {
    const Screen s(level);
    Path* track = recipe::shapeAt(level, "pacman", pacman::kScale, on(s, pacman::kAt));
    for (const Rider& r : pacman::kRiders) {
        Walk w = walkOf(r);
        w.cycleRound = true;
        w.tailOnOwnPath = true;
        recipe::walker(level, track, w);
    }
    for (const auto& [x, factor] : pacman::kAims)
        recipe::aimAt(level, pacman::kAimSize * factor * s.h, s.at(x, pacman::kRowY));
}

const RecipeEntry kSeasonTwoMiddleRecipes[] = {
    {33, recipe33}, {7, recipe7},   {45, recipe45}, {25, recipe25},
    {23, recipe23}, {52, recipe52}, {13, recipe13}, {24, recipe24},
};

} // namespace

const RecipeGroup kSeasonTwoMiddle{kSeasonTwoMiddleRecipes};

} // namespace game
