/*
 * Gives a menu test an emptied settings store and new game singletons, then removes them. The
 * store is opened and cleared before the singletons are reset, and the director goes before the
 * store closes.
 */
#include "menus_fixture.h"

#include <unistd.h>

#include "engine/base/Log.h"

namespace menus_test {

void MenuFixture::SetUp() {
    engine::setLogQuiet(true);
    startDirector();
    // The process id and test name keep simultaneous runs out of each other's folder.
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
    // With an error code passed in, a failed removal doesn't throw out of the teardown.
    std::filesystem::remove_all(dataDir_, ec);
}

} // namespace menus_test
