// Every system call of every save fails once, at each position in turn, as a full disk, a
// failing disk or a signal would make it: the settings, the local scores, the window's state
// and the analytics log. After each failure the file on disk is the old one or the new one
// whole (never a mix, never nothing), the game says so once, and it saves again when it can.
// And the order of one save's calls is the one that survives a power cut.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "desktop/WindowState.h"
#include "engine/base/Log.h"
#include "engine/core/FileCalls.h"
#include "engine/core/FolderLock.h"
#include "engine/core/KeyValueStore.h"
#include "services/Analytics.h"
#include "services/GamesService.h"
#include "tests/support/FileText.h"

namespace {

namespace fs = std::filesystem;
using engine::io::Call;
using test_support::readAll;
using test_support::writeAll;

struct Made {
    Call call;
    std::string path; // the path, or where the descriptor leads
};

// Where a descriptor leads, as the system says.
std::string pathOf(int fd) {
    char buf[4096];
    const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
}

// Records every call of the file layer; fails the failAt-th one (counting from 1) with err,
// and with forGood every one after it too.
class Calls {
public:
    explicit Calls(int failAt = 0, int err = 0, bool forGood = false) : failAt_(failAt), err_(err), forGood_(forGood) {
        engine::io::setHook([this](Call c, const char* path, int fd) {
            made.push_back({c, fd >= 0 ? pathOf(fd) : std::string(path)});
            const int n = static_cast<int>(made.size());
            return failAt_ > 0 && (n == failAt_ || (forGood_ && n > failAt_)) ? err_ : 0;
        });
    }
    ~Calls() { engine::io::setHook(nullptr); }
    std::vector<Made> made;

private:
    int failAt_, err_;
    bool forGood_;
};

// One kind of file the game saves, driven through the code that saves it. Generation g of
// its content is what the g-th save writes; a save reports whether it worked.
struct Saver {
    const char* name;
    std::function<void(const fs::path& dir)> open;
    std::function<bool(int generation)> save;
    std::function<bool()> saveAgain; // with nothing new: what a later frame or the exit does
    // The generation the file holds: 0 when there is none, -1 when it is torn or unreadable.
    std::function<int(const fs::path& dir)> onDisk;
    std::function<void()> close;
};

int settingsOnDisk(const fs::path& dir) {
    if (!fs::exists(dir / "settings.json")) return 0;
    std::map<std::string, std::string> entries;
    std::string why;
    if (engine::KeyValueStore::readFile((dir / "settings.json").string(), entries, why) != engine::KeyValueStore::FileRead::Ok)
        return -1;
    return entries.count("completed") ? std::stoi(entries["completed"]) : -1;
}

int scoresOnDisk(const fs::path& dir) {
    if (!fs::exists(dir / "games.json")) return 0;
    rapidjson::Document doc;
    doc.Parse(readAll(dir / "games.json").c_str());
    if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("leaderboards")) return -1;
    const auto& boards = doc["leaderboards"];
    return boards.HasMember("Levels completed") ? static_cast<int>(boards["Levels completed"].GetInt64()) : -1;
}

int windowOnDisk(const fs::path& dir) {
    if (!fs::exists(dir / "window.json")) return 0;
    auto kept = desktop::loadWindowState(dir.string());
    return kept ? kept->width / 100 : -1;
}

// The log holds whole lines 1, 2, ..., g: g (an empty log holds none); anything else is -1.
int analyticsOnDisk(const fs::path& dir) {
    const std::string text = readAll(dir / "analytics.jsonl");
    if (text.empty()) return 0;
    if (text.back() != '\n') return -1;
    std::istringstream lines(text);
    int n = 0;
    for (std::string line; std::getline(lines, line);) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        if (doc.HasParseError() || !doc.IsObject() || doc["value"].GetInt64() != n + 1) return -1;
        ++n;
    }
    return n;
}

// Hears whether the last score was kept.
struct ScoreListener : services::GamesServiceListener {
    void onConnectionStatusChanged(int) override {}
    void onScoreSubmitted(const std::string&, long, bool ok) override { saved = ok; }
    void onIncrementalAchievementStep(const std::string&, int, bool) override {}
    bool saved = false;
};

std::vector<Saver> savers() {
    auto* store = engine::KeyValueStore::getInstance();
    static ScoreListener listener;
    static std::unique_ptr<services::GamesService> games;
    static std::unique_ptr<services::Analytics> analytics;
    static fs::path windowDir;
    return {
        {"settings",
         [store](const fs::path& dir) {
             store->clearForTests();
             ASSERT_TRUE(store->open(dir.string()));
         },
         [store](int g) {
             store->setStringForKey("completed", std::to_string(g));
             return store->flush();
         },
         [store] { return store->flush(); }, settingsOnDisk, [store] { store->clearForTests(); }},
        {"scores",
         [](const fs::path& dir) {
             games = services::makeLocalGamesService((dir / "games.json").string());
             games->setListener(&listener);
         },
         [](int g) {
             games->submitScore("Levels completed", g);
             return listener.saved;
         },
         [] { return games->flush().empty(); }, scoresOnDisk, [] { games.reset(); }},
        {"window",
         [](const fs::path& dir) { windowDir = dir; },
         [](int g) {
             std::string error;
             const bool ok = desktop::saveWindowState(windowDir.string(), {g * 100, 720, false}, error);
             // The caller logs what went wrong; here the error must say it.
             if (!ok) engine::log("window: " + error);
             return ok;
         },
         // Saved at the end of a run: a later run saves again.
         [] { return true; }, windowOnDisk, [] {}},
        {"analytics",
         [](const fs::path& dir) { analytics = services::makeFileAnalytics((dir / "analytics.jsonl").string()); },
         [](int g) {
             analytics->logEvent("level", "start", "1", g);
             return analytics->unwrittenEvents() == 0;
         },
         [] { return analytics->flush().empty(); }, analyticsOnDisk, [] { analytics.reset(); }},
    };
}

class SaveFaults : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-faults-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        engine::setLogQuiet(false);
    }
    void TearDown() override {
        engine::io::setHook(nullptr);
        fs::remove_all(root);
    }
    fs::path root;
};

size_t lineCount(const std::string& text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

TEST_F(SaveFaults, EveryCallOfEverySaveFailsOnceAtEachPosition) {
    int tried = 0;
    std::string perSaver;
    for (const Saver& saver : savers()) {
        const int before = tried;
        // First saves (no file yet) and later ones (an old file to keep).
        for (const int old : {0, 1}) {
            const fs::path probe = root / (std::string(saver.name) + "-probe-" + std::to_string(old));
            fs::create_directories(probe);
            saver.open(probe);
            if (old > 0) {
                ASSERT_TRUE(saver.save(old));
            }
            size_t calls = 0;
            {
                Calls record;
                ASSERT_TRUE(saver.save(old + 1)) << saver.name;
                calls = record.made.size();
            }
            saver.close();
            ASSERT_GT(calls, 2u) << saver.name;

            for (size_t at = 1; at <= calls; ++at) {
                for (const int err : {EIO, ENOSPC, EINTR}) {
                    SCOPED_TRACE(std::string(saver.name) + (old ? ", over an old file" : ", the first save") +
                                 ": call " + std::to_string(at) + " of " + std::to_string(calls) + " fails with " +
                                 std::strerror(err));
                    ++tried;
                    const fs::path dir = root / "run";
                    fs::remove_all(dir);
                    fs::create_directories(dir);
                    saver.open(dir);
                    testing::internal::CaptureStderr();
                    if (old > 0) {
                ASSERT_TRUE(saver.save(old));
            }
                    bool saved;
                    {
                        Calls faulty(static_cast<int>(at), err);
                        saved = saver.save(old + 1);
                    }
                    const std::string said = testing::internal::GetCapturedStderr();
                    const int found = saver.onDisk(dir);
                    if (saved) {
                        EXPECT_EQ(found, old + 1);
                        EXPECT_EQ(said, "");
                    } else {
                        // A signal is no failure: the call is made again.
                        EXPECT_NE(err, EINTR);
                        EXPECT_TRUE(found == old || found == old + 1) << "on disk: " << found;
                        EXPECT_EQ(lineCount(said), 1u) << said;
                        EXPECT_NE(said.find(std::strerror(err)), std::string::npos) << said;
                        testing::internal::CaptureStderr();
                        const bool again = saver.saveAgain();
                        const std::string later = testing::internal::GetCapturedStderr();
                        EXPECT_TRUE(again);
                        if (std::string(saver.name) != "window") {
                            EXPECT_EQ(saver.onDisk(dir), old + 1);
                            EXPECT_EQ(lineCount(later), 1u) << later; // "saved again"
                        }
                    }
                    // Nothing is left behind: no temporary beside the file.
                    for (const auto& e : fs::directory_iterator(dir))
                        EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
                    saver.close();
                }
            }
        }
        perSaver += std::string(perSaver.empty() ? "" : ", ") + saver.name + " " + std::to_string(tried - before);
    }
    std::printf("save faults: %d failure points tried (%s)\n", tried, perSaver.c_str());
}

// One store as a start reads it: the file it keeps in the folder, written before the start
// with generation 3, and the code that reads it.
struct Reader {
    const char* name;
    const char* file;
    std::string text; // generation 3
    // Opens the store on dir as a start does: 3 when it read the file, -1 when it could not.
    // What the game would say goes to the log.
    std::function<int(const fs::path& dir)> open;
    std::function<void()> saveNext; // what play does next: a save of generation 4, if it may
    std::function<void()> close;
};

std::vector<Reader> readers() {
    auto* store = engine::KeyValueStore::getInstance();
    static std::unique_ptr<services::GamesService> games;
    static std::unique_ptr<engine::FolderLock> lock;
    return {
        {"settings", "settings.json", R"({"completed": "3"})",
         [store](const fs::path& dir) {
             store->clearForTests();
             store->open(dir.string());
             return store->readError().empty() ? std::atoi(store->getStringForKey("completed").c_str()) : -1;
         },
         [store] {
             store->setStringForKey("completed", "4");
             store->flush();
         },
         [store] { store->clearForTests(); }},
        {"scores", "games.json", R"({"leaderboards": {"Levels completed": 3}, "achievements": {}})",
         [](const fs::path& dir) {
             games = services::makeLocalGamesService((dir / "games.json").string());
             return games->flush().empty() ? static_cast<int>(games->bestScore("Levels completed")) : -1;
         },
         [] {
             games->submitScore("Levels completed", 4);
             games->flush();
         },
         [] { games.reset(); }},
        {"window", "window.json", R"({"width": 300, "height": 720, "fullscreen": false})",
         [](const fs::path& dir) {
             std::string unusable, unreadable;
             const auto kept = desktop::loadWindowState(dir.string(), &unusable, &unreadable);
             // The window says what it was told, and neither sets the file aside nor saves over it.
             if (!unreadable.empty()) engine::log("window: " + unreadable);
             return kept ? kept->width / 100 : -1;
         },
         [] {}, [] {}},
        {"lock", "vellora.lock", "",
         [](const fs::path& dir) {
             lock = std::make_unique<engine::FolderLock>();
             const bool held = lock->acquire(dir.string()) == engine::FolderLock::Result::Held;
             if (!lock->why().empty()) engine::log("vellora: " + lock->why());
             return held && lock->why().empty() ? 3 : -1;
         },
         [] {}, [] { lock.reset(); }},
    };
}

std::map<std::string, std::string> folderAsItIs(const fs::path& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = readAll(e.path());
    return out;
}

// A single EIO at the open of settings.json set the file aside as damaged and the game
// started afresh: progress fell from 5 to 1. Every open and read of every store's start
// fails at each position in turn, once and for good: a file that cannot be read now is never
// moved and never written over, the game says so in one line, and a signal is only a retry.
TEST_F(SaveFaults, EveryOpenAndReadOfEveryStartFailsOnceAndForGoodAtEachPosition) {
    int tried = 0;
    std::string perReader;
    for (const Reader& reader : readers()) {
        const int before = tried;
        const fs::path probe = root / (std::string(reader.name) + "-probe");
        fs::create_directories(probe);
        writeAll(probe / reader.file, reader.text);
        size_t calls = 0;
        {
            Calls record;
            ASSERT_EQ(reader.open(probe), 3) << reader.name;
            calls = record.made.size();
        }
        reader.close();
        ASSERT_GT(calls, 1u) << reader.name;
        for (size_t at = 1; at <= calls; ++at) {
            for (const bool forGood : {false, true}) {
                for (const int err : {EIO, EACCES, ENOSPC, EINTR}) {
                    if (err == EINTR && forGood) continue; // a signal for ever is no fault to survive
                    SCOPED_TRACE(std::string(reader.name) + ": call " + std::to_string(at) + " of " +
                                 std::to_string(calls) + " fails with " + std::strerror(err) +
                                 (forGood ? ", for good" : ", once"));
                    ++tried;
                    const fs::path dir = root / "run";
                    fs::remove_all(dir);
                    fs::create_directories(dir);
                    writeAll(dir / reader.file, reader.text);
                    const auto folder = folderAsItIs(dir);
                    testing::internal::CaptureStderr();
                    int found;
                    {
                        Calls faulty(static_cast<int>(at), err, forGood);
                        found = reader.open(dir);
                    }
                    const std::string said = testing::internal::GetCapturedStderr();
                    if (err == EINTR || found == 3) {
                        EXPECT_EQ(found, 3);
                        EXPECT_EQ(said, "");
                    } else {
                        EXPECT_EQ(lineCount(said), 1u) << said;
                        EXPECT_NE(said.find(reader.file), std::string::npos) << said;
                        EXPECT_NE(said.find(std::strerror(err)), std::string::npos) << said;
                    }
                    EXPECT_EQ(folderAsItIs(dir), folder) << "the folder changed at the start";
                    if (found != 3) {
                        // Play goes on, kept in memory: nothing is written over the file.
                        testing::internal::CaptureStderr();
                        reader.saveNext();
                        testing::internal::GetCapturedStderr();
                        EXPECT_EQ(folderAsItIs(dir), folder) << "the folder changed in play";
                    }
                    reader.close();
                }
            }
        }
        perReader += std::string(perReader.empty() ? "" : ", ") + reader.name + " " + std::to_string(tried - before);
    }
    std::printf("read faults: %d cases tried (%s)\n", tried, perReader.c_str());
}

// A power cut keeps what reached the disk: the new file's data must be synced before the
// rename puts it in place, and the folder synced after it, or the cut may leave an empty
// file or bring the old name back. (The analytics log is appended to in place and not
// synced: a line is not worth a wait on the disk.)
TEST_F(SaveFaults, OneSaveSyncsItsDataBeforeTheRenameAndTheFolderAfterIt) {
    for (const Saver& saver : savers()) {
        if (std::string(saver.name) == "analytics") continue;
        SCOPED_TRACE(saver.name);
        const fs::path dir = fs::canonical(root) / saver.name;
        fs::create_directories(dir);
        saver.open(dir);
        std::vector<Made> made;
        {
            Calls record;
            ASSERT_TRUE(saver.save(1));
            made = record.made;
        }
        saver.close();
        auto first = [&](auto&& match) {
            return std::find_if(made.begin(), made.end(), match) - made.begin();
        };
        auto last = [&](auto&& match) {
            auto it = std::find_if(made.rbegin(), made.rend(), match);
            return it == made.rend() ? -1 : made.rend() - it - 1;
        };
        const auto n = static_cast<long>(made.size());
        const long rename = first([](const Made& m) { return m.call == Call::Rename; });
        ASSERT_LT(rename, n) << "written in place";
        const std::string written = made[static_cast<size_t>(last([](const Made& m) { return m.call == Call::Write; }))].path;
        const long lastWrite = last([&](const Made& m) { return m.call == Call::Write; });
        const long dataSync = first([&](const Made& m) { return m.call == Call::Fsync && m.path == written; });
        const long folderSync = last([&](const Made& m) { return m.call == Call::Fsync && m.path == dir.string(); });
        ASSERT_LT(dataSync, n) << "the data is never synced";
        EXPECT_LT(lastWrite, dataSync);
        EXPECT_NE(written.find(".tmp"), std::string::npos) << "written in place: " << written;
        EXPECT_LT(dataSync, rename);
        EXPECT_GT(folderSync, rename) << "the folder is not synced after the rename";
    }
}

} // namespace
