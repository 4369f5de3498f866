// Placeholder entry until the application frame lands: an empty dark scene.
#include "game/GameEntry.h"

#include "engine/core/Director.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "game/DumpRegistry.h"

namespace game {

namespace {
class EmptyApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override {
        auto* d = engine::Director::getInstance();
        auto scene = engine::Scene::create();
        auto bg = engine::LayerColor::create(engine::Color4B(30, 35, 45, 255));
        scene->addChild(bg);
        d->runWithScene(scene);
        return true;
    }
    void applicationDidEnterBackground() override { engine::Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { engine::Director::getInstance()->startAnimation(); }
};
} // namespace

std::unique_ptr<engine::Application> createApplication(const LaunchOptions&) { return std::make_unique<EmptyApp>(); }

void dumpGame(rapidjson::Value& out, rapidjson::Document::AllocatorType& alloc) {
    out.SetObject();
    for (const auto& [name, writer] : dumpSections()) {
        rapidjson::Value v;
        writer(v, alloc);
        out.AddMember(rapidjson::Value(name.c_str(), alloc), v, alloc);
    }
}

} // namespace game
