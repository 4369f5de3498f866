// The game's tests run as a build that names all its pages would: the buttons that open them
// are there. The tests of a build that names none set empty pages themselves.
#include <gtest/gtest.h>

#include "game/platform/PlatformManager.h"

namespace {

class NamedPages : public ::testing::Environment {
public:
    void SetUp() override {
        game::PlatformManager::setPages(
            {"https://vellora.example.org", "https://facebook.example.org/vellora", "https://twitter.example.org/vellora"});
    }
};

[[maybe_unused]] ::testing::Environment* const kNamedPages = ::testing::AddGlobalTestEnvironment(new NamedPages);

} // namespace
