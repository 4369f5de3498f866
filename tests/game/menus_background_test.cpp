// The menu's backdrop: three faint dotted lines that run off the screen on every side.
#include <algorithm>

#include "engine/core/Director.h"
#include "game/frame/SpaceDirector.h"
#include "game/levels/MenuBgLayer.h"
#include "menus_fixture.h"

namespace {

class MenuBackgroundTest : public menus_test::MenuFixture {};

// All three lines are pooled into one set of extremes, because no single line has to cross every
// edge. The shapes run from wide to tall, so a length that suits only one of them fails.
TEST_F(MenuBackgroundTest, LinesRunOffEveryEdgeOnAnyScreenShape) {
    const engine::Size screens[] = {{1280, 720}, {720, 1280}, {1024, 768}, {2560, 1080}, {480, 800}};
    for (const auto& screen : screens) {
        SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)));
        // A new director gets its size and scale before SpaceDirector is reset and the layer is
        // built, so that nothing measured for the previous screen carries over.
        engine::Director::resetInstance();
        engine::Director::getInstance()->setFrameSize(screen);
        engine::Director::getInstance()->setContentScaleFactor(0.75f);
        game::SpaceDirector::resetInstance();
        auto layer = game::MenuBgLayer::create();
        ASSERT_TRUE(layer);

        // The extremes start reversed, so the first end point replaces all four.
        float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
        for (game::Path* line : {layer->getLine1(), layer->getLine2(), layer->getLine3()}) {
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->getParent(), layer.get());
            const engine::Size size = line->getContentSize();
            // Both ends are taken at mid-height of the line's own box and converted to world
            // space, which brings in its position and rotation.
            for (float x : {0.0f, size.width}) {
                const engine::Vec2 end = line->convertToWorldSpace({x, size.height / 2});
                // Both ends of every line lie off the screen.
                const bool inside = end.x >= 0 && end.x <= screen.width && end.y >= 0 && end.y <= screen.height;
                // Being past one edge is enough: on 1280 × 720 the point (-10, 300) passes, while
                // (1280, 720) counts as inside.
                EXPECT_FALSE(inside) << end.x << "," << end.y;
                minX = std::min(minX, end.x);
                maxX = std::max(maxX, end.x);
                minY = std::min(minY, end.y);
                maxY = std::max(maxY, end.y);
            }
            // An empty line would slip through the opacity loop unchecked.
            ASSERT_FALSE(line->getDots().empty());
            for (const auto& dot : line->getDots())
                EXPECT_EQ(dot->getOpacity(), 50);
        }
        EXPECT_LT(minX, 0);
        EXPECT_GT(maxX, screen.width);
        EXPECT_LT(minY, 0);
        EXPECT_GT(maxY, screen.height);
    }
}

TEST_F(MenuBackgroundTest, TakesNoTouchesAndHoldsNoPlayers) {
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    // The count is compared with the one before the layer exists, so listeners registered
    // elsewhere don't matter.
    const size_t listeners = events->touchListenerCount();
    auto layer = game::MenuBgLayer::create();
    ASSERT_TRUE(layer);
    EXPECT_EQ(events->touchListenerCount(), listeners);
    EXPECT_TRUE(layer->getPlayers().empty());
    EXPECT_TRUE(layer->getAims().empty());
    EXPECT_TRUE(layer->getPaths().empty());
    EXPECT_FALSE(layer->isUpdateScheduled());
}

} // namespace
