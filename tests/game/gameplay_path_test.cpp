// Dotted paths: how each kind lays its dots, where a progress value lands, and morphing.
#include <cmath>

#include "game/gameplay/Aim.h"
#include "game/gameplay/Path.h"
#include "tests/game/gameplay_fixture.h"

using engine::Vec2;
using game::Path;
using game::PathData;

namespace {

// Checks the geometry of dotted paths without drawing them: a path is built by a factory, then its
// dots, points, size and scale are compared with values worked out by hand. Cases that only read
// geometry keep the path in a local reference. Those that need a place on the level or running
// frames attach it first, since a morph advances frame by frame. The morph cases reuse the same
// helper and read the points between and after the frames.
class PathTest : public gameplay_test::GameplayFixture {
protected:
    // The level holds the path as its child, so the raw pointer stays usable after the reference
    // passed in is gone.
    Path* add(engine::Ref<Path> p) {
        level->addChild(p);
        return p;
    }
};

// An eps of 0 demands exact equality, which the morph cases use to prove that a point lands on its
// target and not merely close to it.
void expectNear(Vec2 a, Vec2 b, float eps = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST_F(PathTest, SpacingComesFromTheVisibleWidth) {
    EXPECT_FLOAT_EQ(Path::getDistanceBetweenDots(), 19.2f);
    EXPECT_FLOAT_EQ(Path::getDotWidth(), 4.8f);
}

TEST_F(PathTest, CircleStepsInWholeDegreesAndMayLeaveDotsOut) {
    // The spacing is 19.2 cut to 19. For n = 100, 360 / 100 = 3.6 rounds up to 4 degrees, and 360
    // / 4 leaves 90 dots. For n = 7, 51.4 becomes 52, so the dots stand at 0 to 312. The added
    // 0.01 keeps rounding from dropping the division just below a whole n.
    struct Case { float diameter; size_t dots; int stepDegrees; };
    // Spacing 19: the circumference over it gives the dot count, then the step is ⌈360 / n⌉.
    const Case cases[] = {
        {1900.0f / engine::kPi + 0.01f, 90, 4}, // n = 100: step 4, so only angles 0..356
        {1710.0f / engine::kPi + 0.01f, 90, 4}, // n = 90: every dot laid
        {133.0f / engine::kPi + 0.01f, 7, 52},  // n = 7
        {1.0f, 0, 0},                           // too small for a single step
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.diameter);
        auto circle = Path::createCircle(c.diameter);
        ASSERT_TRUE(circle);
        EXPECT_EQ(circle->getType(), game::PATH::CIRCLE);
        ASSERT_EQ(circle->getDots().size(), c.dots);
        EXPECT_TRUE(circle->getPoints().empty());
        // The smallest circle has no dots, so indexing them below would read outside the list.
        if (c.dots < 2) continue;
        const float r = c.diameter / 2;
        expectNear(circle->getDots()[0]->getPosition(), {r, c.diameter});
        const float a = engine::degToRad(static_cast<float>(c.stepDegrees));
        // Sine goes to x and cosine to y, so angle 0 is the top of the circle and angles grow
        // clockwise.
        expectNear(circle->getDots()[1]->getPosition(), {r + std::sin(a) * r, r + std::cos(a) * r});
    }
}

TEST_F(PathTest, LineHasDotsAtBothEnds) {
    struct Case { float length; size_t dots; float lastX; };
    // Dots lie at whole multiples of 19: a length of 95 gives 0 to 95 in six dots, 100 still ends
    // at 95, and 10 has room only for the dot at 0.
    const Case cases[] = {{95, 6, 95}, {100, 6, 95}, {10, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        auto line = Path::createLine(c.length, 30);
        ASSERT_EQ(line->getDots().size(), c.dots);
        ASSERT_EQ(line->getPoints().size(), c.dots);
        EXPECT_FLOAT_EQ(line->getPoints().front().x, 0);
        EXPECT_FLOAT_EQ(line->getPoints().back().x, c.lastX);
        EXPECT_FLOAT_EQ(line->getContentSize().width, c.lastX); // the node ends at the last dot
        EXPECT_FLOAT_EQ(line->getRotation(), 30);
    }
    // A negative length lays nothing, and sizing the node must not read a dot that is not there.
    EXPECT_TRUE(Path::createLine(-100, 0)->getDots().empty());
}

TEST_F(PathTest, ShapeSitsOnItsOriginAndSizesToItsBounds) {
    // The bounds run from (10, 20) to (50, 60), so scale 2 gives a size of 80 by 80. Each point
    // loses the lower corner before scaling: (30, 60) becomes (20, 40), then (40, 80).
    auto data = PathData::create({{10, 20}, {30, 60}, {50, 20}});
    auto shape = Path::createPath(data, 2.0f, false);
    EXPECT_EQ(shape->getContentSize(), engine::Size(80, 80));
    ASSERT_EQ(shape->getPoints().size(), 3u);
    expectNear(shape->getPoints()[0], {0, 0});
    expectNear(shape->getPoints()[1], {40, 80});
    expectNear(shape->getDots()[2]->getPosition(), {80, 0});

    // A shape with no width keeps the square of the screen's height.
    auto flat = Path::createPath(PathData::create({{0, 10}, {0, 50}}));
    EXPECT_EQ(flat->getContentSize(), engine::Size(720, 720));
    EXPECT_EQ(flat->getDots().size(), 2u);

    auto empty = Path::createPath(PathData::create());
    EXPECT_TRUE(empty->getDots().empty());
    EXPECT_TRUE(Path::createPath(nullptr)->getDots().empty());
}

TEST_F(PathTest, SquarerScreensShrinkPathsAndAimsUnlessAskedNotTo) {
    // 4:3 is three quarters of 16:9, hence the factor 0.75 in the expectations below; a scale of 2
    // becomes 1.5 unless the last argument is true.
    start({1024, 768});
    auto data = PathData::create({{0, 0}, {100, 100}});
    EXPECT_FLOAT_EQ(Path::createPath(data)->getPathScale(), 0.75f);
    EXPECT_FLOAT_EQ(Path::createPath(data, 2.0f, false)->getPathScale(), 1.5f);
    EXPECT_FLOAT_EQ(Path::createPath(data, 2.0f, true)->getPathScale(), 2.0f);
    EXPECT_FLOAT_EQ(Path::createPathNoAspect(data, 1.0f)->getPathScale(), 1.0f);
    EXPECT_FLOAT_EQ(Path::createCircle(200)->getContentSize().width, 150);
    EXPECT_FLOAT_EQ(game::Aim::createWithRadius(100)->getContentSize().width, 75);
}

TEST_F(PathTest, DotsAreEitherShownOrHidden) {
    auto line = Path::createLine(100, 0);
    // Opacity works as a switch: 0 hides the dots, while 0.5 shows them at the full 255 and not
    // half faded.
    line->setPointsOpacity(0);
    for (const auto& d : line->getDots()) EXPECT_FALSE(d->isVisible());
    line->setPointsOpacity(0.5f);
    for (const auto& d : line->getDots()) {
        EXPECT_TRUE(d->isVisible());
        EXPECT_EQ(d->getOpacity(), 255);
    }
    line->setPointsColor({1, 2, 3});
    EXPECT_EQ(line->getPointColor(), engine::Color3B(1, 2, 3));
    EXPECT_EQ(line->getDots()[3]->getColor(), engine::Color3B(1, 2, 3));
}

TEST_F(PathTest, ProgressValuesLandOnThePath) {
    Path* circle = add(Path::createCircle(200));
    circle->setPosition({300, 300});
    // Progress on a circle is a percentage, clockwise from the top: with radius 100 around (300,
    // 300), 25 is a quarter turn and lands at the right-hand side.
    expectNear(circle->getPointByPathStep(0), {300, 400});
    expectNear(circle->getPointByPathStep(25), {400, 300});

    Path* line = add(Path::createLine(95, 0));
    expectNear(line->getPointByPathStep(50), {47.5f, line->getContentSize().height / 2});

    Path* shape = add(Path::createPath(PathData::create({{0, 0}, {10, 0}, {10, 10}}), 1.0f, true));
    shape->setPosition({100, 100});
    const engine::Size size = shape->getContentSize();
    const Vec2 origin = shape->getPosition() - Vec2(size.width, size.height) * 0.5f;
    // On a shape the value is a point index, not a percentage, and its fraction is dropped: 1.7
    // picks point 1. The path's position is its centre, so half the size is taken off to reach the
    // corner that points are measured from.
    expectNear(shape->getPointByPathStep(1.7f), origin + Vec2(10, 0));
    expectNear(shape->getPointByPathStep(3), {0, 0}); // past the last dot
    expectNear(shape->getPointByPathStep(-1), {0, 0});
}

class MorphTest : public PathTest {};

TEST_F(MorphTest, SettlesOnTheTargetAndStops) {
    auto from = PathData::create({{0, 0}, {100, 0}});
    auto to = PathData::create({{0, 0}, {0, 100}});
    Path* p = add(Path::createPath({from, to}, 6.0f, 1.0f));
    EXPECT_EQ(p->getPathData(), from.get());
    EXPECT_EQ(p->getPathData2(), to.get());
    // Five frames are few enough to catch the point between its two shapes; the long run below
    // must outlast the whole morph.
    frames(5);
    EXPECT_LT(p->getPoints()[1].x, 100); // on its way, not there yet
    EXPECT_GT(p->getPoints()[1].x, 0);
    frames(200);
    expectNear(p->getPoints()[1], {0, 100}, 0);
    expectNear(p->getDots()[1]->getPosition(), {0, 100}, 0);
    EXPECT_FALSE(p->isUpdateScheduled());
}

TEST_F(MorphTest, LoopingMorphCyclesThroughItsList) {
    auto a = PathData::create({{0, 0}, {10, 0}});
    auto b = PathData::create({{0, 0}, {0, 10}});
    auto stray = PathData::create({{0, 0}, {5, 5}});
    Path* p = add(Path::createPath({a, b}, 6.0f, 1.0f));
    p->setTransformPathIsLooping(true);
    frames(200);
    EXPECT_TRUE(p->isUpdateScheduled());
    // A target outside the list is followed by the list's first shape.
    p->setTransformToPath(stray);
    // The frame limit ends the loop even if the target never changes, so a failure shows in the
    // expectation below and not as a hang.
    for (int i = 0; i < 400 && p->getPathData2() == stray.get(); ++i) frames(1);
    EXPECT_EQ(p->getPathData2(), a.get());
}

TEST_F(MorphTest, TargetOfAnotherSizeMovesOnlyTheSharedPoints) {
    auto three = PathData::create({{0, 0}, {10, 0}, {20, 0}});
    auto two = PathData::create({{0, 0}, {0, 10}});
    Path* p = add(Path::createPath({three, two}, 6.0f, 1.0f));
    // The target has two points, so point 2 has no partner and keeps its old place at (20, 0).
    frames(200);
    expectNear(p->getPoints()[1], {0, 10}, 0);
    expectNear(p->getPoints()[2], {20, 0}, 0);
    auto one = PathData::create({{0, 0}, {0, 10}, {5, 5}, {9, 9}});
    p->setTransformToPath(one);
    frames(200);
    // The four-point target gives places to the three existing points; its (9, 9) is left over, as
    // a morph adds no points.
    expectNear(p->getPoints()[2], {5, 5}, 0);
    EXPECT_EQ(p->getPoints().size(), 3u);
}

} // namespace
