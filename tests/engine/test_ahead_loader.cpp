// Loading ahead on a helper thread: a file is the caller's once taken, a file not begun yet
// is left to the caller, and what nobody took is freed when the loader stops.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/AheadLoader.h"

namespace {

// The load of "slow" waits until the test opens the gate; every load is counted.
struct Gate {
    std::mutex m;
    std::condition_variable cv;
    bool open = false, slowBegun = false;
    std::vector<std::string> loaded;
};
Gate* gGate = nullptr;
std::atomic<int> gFreed{0};

std::string* loadFile(const std::string& path) {
    std::unique_lock<std::mutex> lock(gGate->m);
    gGate->loaded.push_back(path);
    gGate->cv.notify_all();
    if (path == "slow") {
        gGate->slowBegun = true;
        gGate->cv.wait(lock, [] { return gGate->open; });
    }
    return path == "broken" ? nullptr : new std::string("bytes of " + path);
}
void freeFile(std::string* s) {
    ++gFreed;
    delete s;
}

TEST(AheadLoaderTest, TakesWhatWasLoadedAndLeavesTheRestToTheCaller) {
    if (!engine::kAheadLoaderThreads) GTEST_SKIP() << "no threads here";
    engine::setLoadingAhead(true);
    Gate gate;
    gGate = &gate;
    gFreed = 0;
    {
        engine::AheadLoader<std::string> ahead(loadFile, freeFile);
        ahead.request("slow");
        {
            std::unique_lock<std::mutex> lock(gate.m);
            gate.cv.wait(lock, [&] { return gate.slowBegun; });
        }
        ahead.request("queued");
        ahead.request("kept");
        ahead.request("kept"); // once only
        ahead.request("broken");
        // Not begun: the caller loads it itself, and the thread no longer will.
        EXPECT_EQ(ahead.take("queued"), nullptr);
        {
            std::lock_guard<std::mutex> lock(gate.m);
            gate.open = true;
        }
        gate.cv.notify_all();
        // Being loaded: the take waits for it.
        std::string* slow = ahead.take("slow");
        ASSERT_NE(slow, nullptr);
        EXPECT_EQ(*slow, "bytes of slow");
        delete slow;
        EXPECT_EQ(ahead.take("never asked"), nullptr);
        EXPECT_EQ(ahead.take("slow"), nullptr); // taken once
        // What could not be loaded there comes back as nothing, for the caller to say why.
        {
            std::unique_lock<std::mutex> lock(gate.m);
            gate.cv.wait(lock, [&] { return gate.loaded.size() == 3; });
        }
        EXPECT_EQ(ahead.take("broken"), nullptr);
        ahead.stop(); // "kept" was never taken
        EXPECT_EQ(gFreed, 1);
        ahead.request("after the stop");
        EXPECT_EQ(ahead.take("after the stop"), nullptr);
    }
    EXPECT_EQ(gate.loaded, (std::vector<std::string>{"slow", "kept", "broken"}));
    EXPECT_EQ(gFreed, 1);
    gGate = nullptr;
    engine::setLoadingAhead(false);
}

// Large pictures are held whole until their frame takes them: only so many at a time.
TEST(AheadLoaderTest, HoldsNoMoreThanItMayUntilTheyAreTaken) {
    if (!engine::kAheadLoaderThreads) GTEST_SKIP() << "no threads here";
    engine::setLoadingAhead(true);
    std::atomic<int> loads{0};
    {
        engine::AheadLoader<int> ahead([&](const std::string&) { return new int(++loads); }, [](int* n) { delete n; }, 2);
        for (const char* path : {"a", "b", "c", "d"}) ahead.request(path);
        ahead.waitUntilIdle();
        EXPECT_EQ(loads, 2);
        delete ahead.take("a");
        ahead.waitUntilIdle();
        EXPECT_EQ(loads, 3);
        EXPECT_EQ(ahead.take("d"), nullptr); // not begun: the caller loads it
    }
    EXPECT_EQ(loads, 3);
    engine::setLoadingAhead(false);
}

TEST(AheadLoaderTest, LoadsNothingUntilAHostTurnsItOn) {
    int loads = 0;
    engine::AheadLoader<int> ahead([&](const std::string&) { return new int(++loads); }, [](int* n) { delete n; });
    ahead.request("picture");
    ahead.waitUntilIdle();
    EXPECT_EQ(ahead.take("picture"), nullptr);
    EXPECT_EQ(loads, 0);
}

} // namespace
