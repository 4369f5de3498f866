// The lessons that open the game: the tap lesson, "blue shoots first" and the circle.
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "game/gameplay/PathParser.h"
#include "game/levels/Level0.h"
#include "game/levels/recipes/LessonLabel.h"
#include "game/levels/recipes/Recipes.h"
#include "game/toolkit/QxLanguage.h"

namespace game {

// ---- id 0 ----
// The tap lesson: one drop slides down a vertical line to face the target; only when it has
// arrived may a tap launch it, and the hint "tap to hit" shows until it does.
void recipe0(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;

    auto aim = Aim::createWithRadius(0.2f * h);
    aim->setPosition({0.66f * w, 0.5f * h});
    level.addChild(aim);
    level.addAim(aim);

    auto line = Path::createLine(0.5f * h, 0);
    line->setPosition({0.3f * w, 0.5f * h});
    line->setRotation(90);
    level.addChild(line);
    level.addPath(line);

    engine::Label* label = addLessonLabel(level, QxLanguage::getValue(KEY_TAP_TO_HIT), {0.5f * w, 0.2f * h});

    auto player = Player::createWithSize(level.getPlayerSize());
    line->addChild(player);
    player->setAutoRotate(false);
    player->setActive(true);
    player->setIsActive(true);
    player->setCanHitAim(false);
    player->setPath(line);
    player->setIsMovingInUpdate(false);
    level.addPlayer(player);

    level.launchCallback = [label](Player*) {
        if (!label) return;
        label->stopAllActions();
        label->runAction(engine::FadeTo::create(0.3f, 0));
    };

    Player* slider = player.get();
    const engine::Vec2 middle(line->getContentSize().width * 0.5f, player->getPositionY());
    auto arrived = engine::CallFunc::create([slider, label] {
        slider->setCanHitAim(true);
        if (label) label->runAction(engine::FadeTo::create(1.4f, 255));
    });
    player->runAction(engine::Sequence::create(engine::MoveTo::create(2.0f, middle), arrived));
}


// ---- id 2 ----
// "blue shoots first": two drops slide round a triangle; the blue one faces the right-hand
// target when the slide ends, and the brown one keeps circling once the blue one is off.
// Dot n of the triangle in the triangle's own coordinates; the origin if the shape file
// lacks the triangle (an empty path), so the lesson is broken but nothing reads past the end.
// The two players differ only in their dot, their role and the way they face. Neither walks
// by itself: the lesson's slides move them.
namespace {
constexpr engine::Color3B kBlue{146, 211, 245};

// Dot n of the triangle in the triangle's own coordinates; the origin if the shape file
// lacks the triangle (an empty path), so the lesson is broken but nothing reads past the end.
engine::Vec2 dot(const Path* triangle, size_t n) {
    const auto& points = triangle->points();
    return n < points.size() ? points[n] : engine::Vec2();
}

// The two players differ only in their dot, their role and the way they face. Neither walks
// by itself: the lesson's slides move them.
void placeOnTriangle(Player* p, Path* triangle, int n, bool active, float rotation) {
    // A player finds its dot through its own path, so the path comes first.
    p->setPath(triangle);
    p->setPositionAtPathPoint(n);
    p->setTailPaths({triangle});
    p->setActive(active);
    p->setPathCycleRound(true);
    if (active) {
        p->setPathStepDown(true);
        p->setPathStepUp(false);
    }
    p->setAutoRotate(false);
    p->setRotation(rotation);
    p->setSwing(false);
    p->setTailPath(triangle);
    p->setPath(triangle);
    p->setIsMovingInUpdate(false);
    p->setIsActive(active);
    p->setCanHitAim(false);
}
} // namespace

void recipe2(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;
    const engine::Vec2 aimPositions[] = {{0.2f * w, 0.5f * h}, {0.8f * w, 0.5f * h}};

    auto triangle = Path::createPath(PathParser::getInstance()->pathData("triangle"), 1.0f, false);
    triangle->setPosition({0.5f * w, 0.5f * h});
    level.addChild(triangle);
    level.addPath(triangle);

    for (const engine::Vec2& at : aimPositions) {
        auto aim = Aim::createWithRadius(0.175f * h);
        aim->setPosition(at);
        level.addChild(aim);
        level.addAim(aim);
    }

    auto a = Player::createWithSize(level.getPlayerSize());
    triangle->addChild(a);
    placeOnTriangle(a, triangle, 14, true, 90);
    level.addPlayer(a);

    auto b = Player::createWithSize(level.getPlayerSize());
    triangle->addChild(b);
    placeOnTriangle(b, triangle, 0, false, -90);
    level.addPlayer(b);

    engine::Label* label = addLessonLabel(level, "blue shoots first", {0.5f * w, 0.15f * h});
    if (label) label->setLetterColor(0, 3, kBlue);

    // Plain pointers: the level owns the triangle, both players and the label for its life.
    Player* blue = a.get();
    Player* brown = b.get();
    Path* track = triangle.get();
    auto showLabel = [label] {
        if (label) label->runAction(engine::FadeTo::create(1.4f, 255));
    };

    a->runAction(engine::Sequence::create(engine::MoveTo::create(2.0f, dot(track, 28)),
                                          engine::MoveTo::create(1.0f, dot(track, 35)),
                                          engine::CallFunc::create([blue, brown, showLabel] {
                                              brown->stopAllActions();
                                              blue->setCanHitAim(true);
                                              brown->setCanHitAim(true);
                                              showLabel();
                                          })));
    b->runAction(engine::Sequence::create(engine::MoveTo::create(2.0f, dot(track, 14)),
                                          engine::MoveTo::create(2.0f, dot(track, 28)),
                                          engine::CallFunc::create(showLabel)));

    Level0* self = &level;
    level.launchCallback = [self, label, brown, track](Player*) {
        if (label) {
            label->stopAllActions();
            label->runAction(engine::FadeTo::create(0.3f, 0));
        }
        auto round = engine::Sequence::create(engine::MoveTo::create(2.0f, dot(track, 0)),
                                              engine::MoveTo::create(2.0f, dot(track, 14)),
                                              engine::MoveTo::create(2.0f, dot(track, 28)));
        auto cycle = engine::RepeatForever::create(round);
        auto startCycle = engine::CallFunc::create([brown, cycle] { brown->runAction(cycle); });
        brown->runAction(engine::Sequence::create(engine::MoveTo::create(1.0f, dot(track, 28)), startCycle));
        // Once only. The level calls a copy of this hook, so clearing it here is safe.
        self->launchCallback = nullptr;
    };
}


// ---- id 1 ----
// The circle: one drop walking a circle, to be launched when it faces the target.
void recipe1(Level0& level) {
    const float w = level.getContentSize().width, h = level.getContentSize().height;

    auto aim = Aim::createWithRadius(0.2f * h);
    aim->setPosition({0.7f * w, 0.5f * h});
    level.addChild(aim);
    level.addAim(aim);

    auto circle = Path::createCircle(0.24f * w);
    circle->setPosition({0.3f * w, 0.5f * h});
    level.addChild(circle);
    level.addPath(circle);

    auto player = Player::createWithSize(level.getPlayerSize());
    level.addChild(player);
    player->setPathStep(95);
    player->setAutoRotate(true);
    player->setSpeedScale(0.85f);
    player->setRotation(90);
    player->setActive(true);
    player->setPath(circle);
    level.addPlayer(player);
}


const RecipeEntry kLessonRecipes[] = {
    {0, recipe0},
    {2, recipe2},
    {1, recipe1},
};
const RecipeGroup kLessons{kLessonRecipes};

} // namespace game
