// Finding resource files: search paths, the resource root, absolute names, and names
// that try to climb out of the resource folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Looks files up in a real folder tree, built afresh for each test in the system's temporary
// directory under a name holding the process id, so that test processes running side by side do
// not meet. Several files share the name pic.png and differ in their text, so the text read back
// tells which folder was chosen. FileUtils is a single shared instance: the set-up points it at
// the tree with HD as its search path, tests change that as they need, and the tear-down empties
// both settings before deleting the tree.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        setLogQuiet(true);
        root_ = fs::temp_directory_path() / ("vellora-files-" + std::to_string(::getpid()));
        // Process ids come round again, so a tree left by a run that ended before its tear-down
        // could hold files that change what a lookup finds.
        fs::remove_all(root_);
        write("HDR/pic.png", "hdr");
        write("HD/pic.png", "hd");
        write("HD/only-hd.png", "hd only");
        write("pic.png", "root");
        write("root-only.txt", "plain text\nsecond line");
        write("fonts/sub/deep.ttf", "font");
        fu_->setResourceRoot(root_.string());
        fu_->setSearchPaths({"HD"});
    }
    void TearDown() override {
        fu_->setSearchPaths({});
        fu_->setResourceRoot("");
        fs::remove_all(root_);
    }
    void write(const std::string& rel, const std::string& text) {
        fs::create_directories((root_ / rel).parent_path());
        // The stream is a temporary, so the file is flushed and closed when this statement ends,
        // before any lookup reads it.
        std::ofstream(root_ / rel, std::ios::binary) << text;
    }
    FileUtils* fu_ = FileUtils::getInstance();
    fs::path root_;
};

} // namespace

TEST_F(FilesTest, SearchPathsComeBeforeTheRoot) {
    struct Case { std::vector<std::string> paths; std::string name; std::string expectedText; };
    const std::vector<Case> cases = {
        {{"HD"}, "pic.png", "hd"},
        {{"HDR", "HD"}, "pic.png", "hdr"},
        {{"HD", "HDR"}, "pic.png", "hd"},
        {{"HDR"}, "only-hd.png", ""}, // not in the search path nor the root
        {{"HD"}, "only-hd.png", "hd only"},
        {{}, "pic.png", "root"},
        {{"SD"}, "pic.png", "root"}, // a folder that does not exist
        {{"HD"}, "root-only.txt", "plain text\nsecond line"},
        {{"HD"}, "fonts/sub/deep.ttf", "font"},
        {{(fs::path(root_) / "HDR").string()}, "pic.png", "hdr"}, // an absolute search path
    };
    for (const Case& c : cases) {
        fu_->setSearchPaths(c.paths);
        EXPECT_EQ(fu_->getStringFromFile(c.name), c.expectedText) << c.name;
        // An empty expected text stands for "not found" here, so a case must not use a file that
        // exists but is empty: the two checks would contradict each other.
        EXPECT_EQ(fu_->isFileExist(c.name), !c.expectedText.empty()) << c.name;
    }
}

TEST_F(FilesTest, FullPathsAndAbsoluteNames) {
    EXPECT_EQ(fu_->fullPathForFilename("pic.png"), (root_ / "HD/pic.png").string());
    const std::string absolute = (root_ / "HDR/pic.png").string();
    EXPECT_EQ(fu_->fullPathForFilename(absolute), absolute);
    EXPECT_EQ(fu_->fullPathForFilename((root_ / "nothing.png").string()), "");
    EXPECT_EQ(fu_->fullPathForFilename(""), "");
    EXPECT_EQ(fu_->fullPathForFilename("HD"), ""); // a folder is not a file
    EXPECT_FALSE(fu_->readFile("missing.txt").has_value());
    EXPECT_EQ(fu_->getStringFromFile("missing.txt"), "");
    ASSERT_TRUE(fu_->readFile("root-only.txt").has_value());
}

TEST_F(FilesTest, NamesWithParentSegmentsAreRefusedAndLoggedOnce) {
    // A file beside the resource folder that a climbing name could reach.
    fs::create_directories(root_ / "inner");
    std::ofstream(root_ / "secret.txt") << "outside";
    fu_->setResourceRoot((root_ / "inner").string());
    fu_->setSearchPaths({});
    const int before = logOnceCount();
    for (const char* name : {"../secret.txt", "a/../../secret.txt", "..", "HD/.."}) {
        EXPECT_EQ(fu_->fullPathForFilename(name), "") << name;
        EXPECT_FALSE(fu_->readFile(name).has_value()) << name;
    }
    EXPECT_EQ(fu_->fullPathForFilename((root_ / "inner/../secret.txt").string()), "");
    // Four names from the loop and the absolute one make 5. Each name in the loop was looked up
    // twice, by fullPathForFilename and by readFile, and still counts once.
    EXPECT_EQ(logOnceCount(), before + 5);
    fu_->fullPathForFilename("../secret.txt");
    EXPECT_EQ(logOnceCount(), before + 5);

    // Dots inside a name are fine.
    std::ofstream(root_ / "inner/a..b.txt") << "dots";
    EXPECT_EQ(fu_->getStringFromFile("a..b.txt"), "dots");
}
