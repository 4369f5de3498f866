#pragma once
// A headless director at 1280 × 720 with the HD pictures, a fresh settings store and fresh
// game singletons, for the menu tests.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"
#include "engine/core/KeyValueStore.h"

namespace menus_test {

class MenuFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Steps whole frames of 1/60 s.
    void frames(int n);
    // A tap of finger 0 at a point (y up): down in one frame, up in the next.
    void tap(engine::Vec2 at);

    std::filesystem::path dataDir_;
};

} // namespace menus_test
