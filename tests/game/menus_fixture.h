#pragma once
// A headless director at 1280 × 720 with the HD pictures, a fresh settings store and fresh
// game singletons, for the menu tests.
#include <filesystem>
#include <string>

#include "headless_fixture.h"

namespace menus_test {

class MenuFixture : public game_test::HeadlessFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path dataDir_;
};

} // namespace menus_test
