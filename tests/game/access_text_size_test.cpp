// Text size: at 125 and 150 % the settings' options and a lesson's hint are drawn larger than
// at the design's size, and on every shape a player has (16:9, 4:3, which a portrait phone is
// laid out at, 21:9, a phone's 2532 x 1170) every text stays whole on the screen (the rating
// offer's too) and no two options overlap.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/scene/Label.h"
#include "game/access/AccessSettings.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxUserDefault.h"
#include "game/frame/SpaceDirector.h"
#include "game/gameplay/Level.h"
#include "game/menus/AccessOptions.h"
#include "game/menus/MainMenu.h"
#include "game/menus/Settings.h"
#include "engine/scene/Scene.h"
#include "game/play/GameScene.h"
#include "game/play/RateLayer.h"
#include "menus_fixture.h"

namespace {

using game::Access;

// The content rectangle starts at the node's own origin and goes through the whole chain of parent
// transforms, so scales set on any ancestor count and the result can be compared with the screen's
// rectangle.
engine::Rect worldBox(const engine::Node* node) {
    const engine::Size s = node->getContentSize();
    return node->getNodeToWorldTransform().apply(engine::Rect(0, 0, s.width, s.height));
}

// Walks the tree depth first, a label coming before the labels beneath it. The root itself is not
// tested, and a label with empty text is left out though its children are still visited. The
// pointers are borrowed from the tree, so they must be used before the screen is replaced.
std::vector<const engine::Label*> labelsUnder(const engine::Node* node) {
    std::vector<const engine::Label*> out;
    for (const auto& child : node->getChildren()) {
        if (auto* label = dynamic_cast<const engine::Label*>(child.get()); label && !label->getString().empty())
            out.push_back(label);
        for (const engine::Label* l : labelsUnder(child.get())) out.push_back(l);
    }
    return out;
}

class TextSizeTest : public menus_test::MenuFixture {
protected:
    // The game laid out on a screen of this size, as the launch lays it out.
    void startAt(engine::Size screen) {
        // The order matters: the director gets the new screen first, then the old singletons are
        // dropped, so that the search paths and the content scale below are worked out for this
        // shape and not kept from the one before.
        startDirector(screen);
        game::SpaceDirector::resetInstance();
        game::GameDirector::resetInstance();
        auto space = game::SpaceDirector::getInstance();
        engine::FileUtils::getInstance()->setSearchPaths(space->getResourceSearchPaths());
        engine::Director::getInstance()->setContentScaleFactor(space->getContentScaleFactor());
        Access::load();
    }
    game::Settings* openSettings() {
        auto prefs = game::QxUserDefault::getInstance();
        prefs->setIntegerForKey("completed", 2);
        prefs->setIntegerForKey("selected", 2);
        game::GameDirector::getInstance()->loadMenu();
        frames(120);
        game::MainMenu* menu = game::MainMenu::current();
        // Null here reaches the caller's ASSERT_NE, which ends the test before the panel is
        // touched.
        if (!menu) return nullptr;
        menu->didSelectSettings();
        frames(130);
        return menu->getSettings();
    }
};

TEST_F(TextSizeTest, TextsGrowAndStayWholeOnEveryShape) {
    const engine::Size shapes[] = {{1280, 720}, {1024, 768}, {2520, 1080}, {2532, 1170}};
    for (const engine::Size screen : shapes) {
        // Declared inside the loop over shapes, so heights are compared only between text sizes on
        // the same screen, index s matching kTextSizes.
        float optionHeight[3] = {}, hintHeight[3] = {};
        for (int s = 0; s < 3; ++s) {
            const int size = game::AccessSettings::kTextSizes[static_cast<size_t>(s)];
            SCOPED_TRACE(std::to_string(int(screen.width)) + "x" + std::to_string(int(screen.height)) + " at " +
                         std::to_string(size) + " %");
            startAt(screen);
            // Set after startAt, which ends by loading the settings, and before any screen is
            // opened, so that each one is built at this size.
            Access::setTextSize(size);
            const engine::Rect whole(0, 0, screen.width, screen.height);
            // Half a unit of slack on each side absorbs float rounding: at 1280 wide, a right edge
            // of 1280.5 still passes.
            auto inside = [&](const engine::Rect& r) {
                return r.getMinX() >= -0.5f && r.getMinY() >= -0.5f && r.getMaxX() <= whole.getMaxX() + 0.5f &&
                       r.getMaxY() <= whole.getMaxY() + 0.5f;
            };

            game::Settings* settings = openSettings();
            ASSERT_NE(settings, nullptr);
            std::vector<engine::Rect> boxes;
            for (const engine::Label* label : labelsUnder(settings->getAccessOptions())) {
                const engine::Rect box = worldBox(label);
                EXPECT_TRUE(inside(box)) << label->getString();
                // Each box is held against those gathered before it, so every pair of options is
                // tested once.
                for (const engine::Rect& other : boxes) EXPECT_FALSE(box.intersectsRect(other)) << label->getString();
                boxes.push_back(box);
                optionHeight[s] = std::max(optionHeight[s], box.size.height);
            }
            // One text that isn't empty for each button; without this, a missing label would slip
            // through the loop above unnoticed.
            EXPECT_EQ(boxes.size(), settings->getAccessOptions()->buttons().size());

            // The first lesson's hint, in the longest of its languages.
            game::QxUserDefault::getInstance()->setIntegerForKey("qx_lang", game::LANG_FRENCH);
            game::GameDirector::getInstance()->loadLevel(0);
            frames(150);
            game::GameScene* scene = game::GameScene::getRunning();
            ASSERT_NE(scene, nullptr);
            const std::vector<const engine::Label*> hints = labelsUnder(scene->getLevel());
            ASSERT_FALSE(hints.empty());
            const engine::Rect hint = worldBox(hints.front());
            EXPECT_TRUE(inside(hint)) << hints.front()->getString();
            hintHeight[s] = hint.size.height;
            // Back to English before the next size's options are measured, since heights of
            // different languages could not be compared.
            game::QxUserDefault::getInstance()->setIntegerForKey("qx_lang", game::LANG_ENGLISH);

            // The rating offer's question and its button's word.
            auto rate = game::RateLayer::create();
            ASSERT_NE(rate, nullptr);
            // The offer stands in a bare scene of its own, measured apart from the level, whose
            // hint height is already copied out.
            auto rateScene = engine::Scene::create();
            rateScene->addChild(rate);
            engine::Director::getInstance()->replaceScene(rateScene);
            frames(100);
            ASSERT_TRUE(rate->isConfigured());
            for (const engine::Label* label : {rate->getTitle(), rate->getRateLabel()})
                EXPECT_TRUE(inside(worldBox(label))) << label->getString();
        }
        // Larger, or where the screen's height runs short already, at least no smaller.
        EXPECT_GT(optionHeight[1], optionHeight[0] * 1.05f);
        EXPECT_GE(optionHeight[2], optionHeight[1] * 0.99f);
        // The hint must grow in exact proportion, within 2 % of its base height: a base of 40
        // allows 49.2 to 50.8 here and 59.2 to 60.8 at the largest size. A hint wrapping onto an
        // extra line would fall outside.
        EXPECT_NEAR(hintHeight[1], hintHeight[0] * 1.25f, 0.02f * hintHeight[0]);
        EXPECT_NEAR(hintHeight[2], hintHeight[0] * 1.5f, 0.02f * hintHeight[0]);
    }
}

} // namespace
