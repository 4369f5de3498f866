#include "menus_fixture.h"

#include <unistd.h>

#include "engine/base/Log.h"
#include "engine/core/CallLog.h"
#include "game/frame/GameDirector.h"
#include "game/frame/SpaceDirector.h"

namespace menus_test {

void MenuFixture::SetUp() {
    engine::setLogQuiet(true);
    engine::Director::resetInstance();
    auto* d = engine::Director::getInstance();
    d->setFrameSize({1280, 720});
    d->setContentScaleFactor(0.75f);
    engine::FileUtils::getInstance()->setResourceRoot(VELLORA_RESOURCES);
    engine::FileUtils::getInstance()->setSearchPaths({"HD"});
    dataDir_ =
        std::filesystem::temp_directory_path() / ("vellora-menus-" + std::to_string(::getpid()) + "-" +
                                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dataDir_);
    engine::KeyValueStore::getInstance()->open(dataDir_.string());
    engine::KeyValueStore::getInstance()->clearForTests();
    engine::CallLog::instance().clear();
    game::SpaceDirector::resetInstance();
    game::GameDirector::resetInstance();
}

void MenuFixture::TearDown() {
    engine::Director::resetInstance();
    engine::KeyValueStore::getInstance()->close();
    std::error_code ec;
    std::filesystem::remove_all(dataDir_, ec);
}

void MenuFixture::frames(int n) {
    for (int i = 0; i < n; ++i)
        engine::Director::getInstance()->mainLoop(false);
}

void MenuFixture::tap(engine::Vec2 at) {
    auto* events = engine::Director::getInstance()->getEventDispatcher();
    events->touchBegan(0, at, 0, 0);
    frames(1);
    events->touchEnded(0, at);
    frames(1);
}

} // namespace menus_test
