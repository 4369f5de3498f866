// The settings store: values survive a reopen byte for byte, a torn write leaves the old
// file in force, an unreadable file is set aside (never over an earlier one).
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <fstream>
#include <sstream>

#include <stdlib.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/base/Log.h"
#include <rapidjson/document.h>

#include "engine/core/AtomicFile.h"
#include "engine/core/FileCalls.h"
#include "engine/core/FolderLock.h"
#include "engine/core/KeyValueStore.h"

#include "tests/support/FileText.h"

namespace fs = std::filesystem;
using test_support::readAll;
using test_support::writeAll;
using engine::KeyValueStore;

namespace {

std::vector<fs::path> setAsideFiles(const fs::path& dir) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("settings.json.corrupt-", 0) == 0)
            out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/vellora-store-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        store = KeyValueStore::getInstance();
        store->clearForTests();
        engine::setLogQuiet(true);
    }
    void TearDown() override {
        store->clearForTests();
        engine::setLogQuiet(false);
        fs::remove_all(dir);
    }
    fs::path file() const { return dir / "settings.json"; }
    void reopen() {
        store->close();
        ASSERT_TRUE(store->open(dir.string()));
    }

    fs::path dir;
    KeyValueStore* store = nullptr;
};

TEST_F(StoreTest, ValuesSurviveReopenByteForByte) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"plain", "42"},
        {"empty", ""},
        {"quotes", "say \"hi\" and 'bye'"},
        {"escapes", "back\\slash\nnew line\ttab"},
        {"non-ascii", "Größe 日本語 ✓"},
        {"ключ", "value under a non-ASCII key"},
        {"nul", std::string("a\0b", 3)},
        {"controls", std::string("\x01\x7f", 2)},
    };
    ASSERT_TRUE(store->open(dir.string()));
    for (const auto& [k, v] : cases)
        store->setStringForKey(k, v);
    ASSERT_TRUE(store->flush());
    EXPECT_FALSE(store->isDirty());
    for (const auto& e : fs::directory_iterator(dir))
        EXPECT_EQ(e.path().filename(), "settings.json"); // no temporary left behind
    reopen();
    for (const auto& [k, v] : cases) {
        EXPECT_TRUE(store->hasKey(k)) << k;
        EXPECT_EQ(store->getStringForKey(k), v) << k;
    }
    EXPECT_EQ(store->entries().size(), cases.size());
}

TEST_F(StoreTest, DefaultsDeletesAndOverwrites) {
    ASSERT_TRUE(store->open(dir.string()));
    EXPECT_EQ(store->getStringForKey("missing"), "");
    EXPECT_EQ(store->getStringForKey("missing", "dflt"), "dflt");
    store->setStringForKey("a", "1");
    store->setStringForKey("b", "2");
    store->setStringForKey("a", "3");
    store->deleteValueForKey("b");
    reopen();
    EXPECT_EQ(store->getStringForKey("a", "dflt"), "3");
    EXPECT_FALSE(store->hasKey("b"));
    EXPECT_EQ(store->getStringForKey("b", "dflt"), "dflt");
}

TEST_F(StoreTest, WritesNothingWhenNothingChanged) {
    ASSERT_TRUE(store->open(dir.string()));
    EXPECT_TRUE(store->flush());
    EXPECT_FALSE(fs::exists(file())); // no change, no file
    store->setStringForKey("a", "1");
    ASSERT_TRUE(store->flush());
    store->setStringForKey("a", "1"); // same value
    EXPECT_FALSE(store->isDirty());
    store->deleteValueForKey("never-there");
    EXPECT_FALSE(store->isDirty());
}

TEST_F(StoreTest, ValuesSetBeforeOpenWinOverTheFile) {
    writeAll(file(), R"({"a": "old", "b": "kept"})");
    store->setStringForKey("a", "new");
    ASSERT_TRUE(store->open(dir.string()));
    EXPECT_EQ(store->getStringForKey("a"), "new");
    EXPECT_EQ(store->getStringForKey("b"), "kept");
    EXPECT_TRUE(store->isDirty());
    reopen();
    EXPECT_EQ(store->getStringForKey("a"), "new");
}

TEST_F(StoreTest, TornWriteLeavesTheOldValues) {
    ASSERT_TRUE(store->open(dir.string()));
    store->setStringForKey("completed", "12");
    ASSERT_TRUE(store->flush());
    store->close();
    // Crashes in the middle of later writes: half-written temporaries beside the real file.
    std::string tmp = engine::atomicTempPath(file().string());
    writeAll(tmp, R"({"completed": "13", "sel)");
    writeAll(tmp + "-a1b2c3", R"({"completed": "14")");

    ASSERT_TRUE(store->open(dir.string()));
    EXPECT_EQ(store->getStringForKey("completed"), "12");
    EXPECT_FALSE(fs::exists(tmp));
    EXPECT_FALSE(fs::exists(tmp + "-a1b2c3"));
    EXPECT_TRUE(setAsideFiles(dir).empty());
}

TEST_F(StoreTest, UnreadableFileIsSetAsideAndStoreStartsEmpty) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"truncated JSON", R"({"completed": "12)"},
        {"empty file", ""},
        {"not an object", R"(["completed", "12"])"},
        {"a number value", R"({"completed": 12})"},
        {"a nested value", R"({"completed": {"v": "12"}})"},
        {"garbage bytes", std::string("\x00\x01\x02", 3)},
        // A zero byte ended the parser's reading early: the rest was dropped, then overwritten.
        {"a zero byte after the object", std::string("{\"completed\": \"12\"}\0{\"stars\": \"3\"}", 34)},
        // Deep enough to overflow the stack of a recursive parser.
        {"nested a million deep", std::string(1000000, '[')},
    };
    for (const auto& [what, text] : cases) {
        SCOPED_TRACE(what);
        store->clearForTests();
        for (const auto& p : setAsideFiles(dir))
            fs::remove(p);
        writeAll(file(), text);

        ASSERT_TRUE(store->open(dir.string()));
        EXPECT_TRUE(store->entries().empty());
        auto aside = setAsideFiles(dir);
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_EQ(store->setAsidePath(), aside[0].string());
        EXPECT_EQ(readAll(aside[0]), text); // the player's old file, untouched
        EXPECT_FALSE(fs::exists(file()));

        // The game goes on: new values are written to a fresh file.
        store->setStringForKey("completed", "1");
        reopen();
        EXPECT_EQ(store->getStringForKey("completed"), "1");
    }
}

// Two entries for one key: the last one silently won. Which is the player's cannot be told,
// so the key is left out (the game reads its default) and the file as it was is kept aside.
TEST_F(StoreTest, AKeyThatComesTwiceIsLeftOutAndTheFileKeptAside) {
    const std::string text = R"({"completed": "7", "selected": "2", "completed": "1"})";
    writeAll(file(), text);
    engine::setLogQuiet(false);
    testing::internal::CaptureStderr();
    ASSERT_TRUE(store->open(dir.string()));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(store->hasKey("completed"));
    EXPECT_EQ(store->getStringForKey("selected"), "2");
    auto aside = setAsideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), text);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("the key \"completed\" comes more than once"), std::string::npos) << said;
}

// A settings.json that is a link (the player keeps the file elsewhere) was replaced by a
// regular file at the first save, without a word. The save goes through the link.
TEST_F(StoreTest, ASettingsFileThatIsALinkIsSavedThroughIt) {
    const fs::path elsewhere = dir / "elsewhere";
    fs::create_directories(elsewhere);
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "a link to a file not made yet" : "a link to the file");
        store->clearForTests();
        fs::remove(file());
        fs::remove(elsewhere / "kept.json");
        if (!dangling) writeAll(elsewhere / "kept.json", R"({"completed": "4"})");
        fs::create_symlink("elsewhere/kept.json", file());
        ASSERT_TRUE(store->open(dir.string()));
        EXPECT_EQ(store->getStringForKey("completed"), dangling ? "" : "4");
        store->setStringForKey("completed", "5");
        ASSERT_TRUE(store->flush());
        EXPECT_TRUE(fs::is_symlink(file()));
        std::map<std::string, std::string> kept;
        std::string why;
        ASSERT_EQ(KeyValueStore::readFile((elsewhere / "kept.json").string(), kept, why), KeyValueStore::FileRead::Ok);
        EXPECT_EQ(kept["completed"], "5");
        for (const auto& e : fs::directory_iterator(elsewhere))
            EXPECT_EQ(e.path().filename(), "kept.json"); // no temporary left behind
    }
}

TEST_F(StoreTest, SecondBadFileDoesNotOverwriteTheFirst) {
    writeAll(file(), "first bad");
    ASSERT_TRUE(store->open(dir.string()));
    store->close();
    writeAll(file(), "second bad");
    ASSERT_TRUE(store->open(dir.string()));

    auto aside = setAsideFiles(dir);
    ASSERT_EQ(aside.size(), 2u);
    std::vector<std::string> texts = {readAll(aside[0]), readAll(aside[1])};
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"first bad", "second bad"}));
}

TEST_F(StoreTest, OpenMakesTheDataFolder) {
    fs::path nested = dir / "a" / "b";
    ASSERT_TRUE(store->open(nested.string()));
    store->setStringForKey("k", "v");
    ASSERT_TRUE(store->flush());
    EXPECT_TRUE(fs::exists(nested / "settings.json"));
}

TEST_F(StoreTest, DataFolderThatIsAFileKeepsValuesInMemory) {
    fs::path notDir = dir / "plain-file";
    writeAll(notDir, "x");
    EXPECT_FALSE(store->open(notDir.string()));
    store->setStringForKey("k", "v");
    EXPECT_TRUE(store->flush());
    EXPECT_EQ(store->getStringForKey("k"), "v");
}

TEST(StoreDataDir, FollowsXdgDataHome) {
    const char* old = std::getenv("XDG_DATA_HOME");
    std::string saved = old ? old : "";
    setenv("XDG_DATA_HOME", "/some/where", 1);
    EXPECT_EQ(KeyValueStore::defaultDataDir(), "/some/where/vellora");
    setenv("XDG_DATA_HOME", "relative/ignored", 1);
    EXPECT_NE(KeyValueStore::defaultDataDir().rfind("relative", 0), 0u);
    EXPECT_TRUE(KeyValueStore::defaultDataDir().ends_with("/.local/share/vellora"));
    if (old)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// A pipe at the path hung the game for ever, a link to /dev/zero filled its memory: only a
// regular file of a sane size is read; anything else is set aside and the game starts.
TEST_F(StoreTest, OnlyARegularFileOfSaneSizeIsRead) {
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(file().c_str(), 0600), 0); }},
        {"a link to /dev/zero", [&] { fs::create_symlink("/dev/zero", file()); }},
        {"a folder", [&] { fs::create_directories(file() / "inside"); }},
        {"a file past the size limit",
         [&] {
             writeAll(file(), "{");
             fs::resize_file(file(), KeyValueStore::kMaxFileBytes + 1);
         }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        store->clearForTests();
        for (const auto& e : fs::directory_iterator(dir))
            fs::remove_all(e.path());
        make();

        ASSERT_TRUE(store->open(dir.string()));
        EXPECT_TRUE(store->entries().empty());
        EXPECT_EQ(setAsideFiles(dir).size(), 1u);
        EXPECT_FALSE(fs::exists(fs::symlink_status(file())));
        store->setStringForKey("completed", "1");
        reopen();
        EXPECT_EQ(store->getStringForKey("completed"), "1");
    }
}

// A failing save (a full disk, a read-only folder) printed a line every frame, each with
// the temporary file's random name, and the once-only log kept every one of them.
TEST_F(StoreTest, ASaveThatKeepsFailingIsReportedOnceAndAgainWhenItWorks) {
    ASSERT_TRUE(store->open(dir.string()));
    store->setStringForKey("completed", "1");
    ASSERT_TRUE(store->flush());
    fs::remove(file());
    fs::create_directories(file() / "in the way"); // the rename over it fails

    engine::setLogQuiet(false);
    testing::internal::CaptureStderr();
    for (int frame = 2; frame < 50; ++frame) {
        store->setStringForKey("completed", std::to_string(frame));
        EXPECT_FALSE(store->flush());
    }
    std::string failing = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(failing.begin(), failing.end(), '\n'), 1) << failing;
    EXPECT_NE(failing.find("cannot save"), std::string::npos) << failing;
    EXPECT_EQ(failing.find(".tmp-"), std::string::npos) << failing;

    fs::remove_all(file());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(store->flush());
    EXPECT_TRUE(store->flush());
    std::string recovered = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(recovered.begin(), recovered.end(), '\n'), 1) << recovered;
    EXPECT_NE(recovered.find("saved again"), std::string::npos) << recovered;
    reopen();
    EXPECT_EQ(store->getStringForKey("completed"), "49");
}

// What a second copy of the game does with the first one's folder: it reads, and touches
// nothing (no write, no setting aside, no clean-up of the other's writes in progress).
TEST_F(StoreTest, WithoutSavingTheFolderIsOnlyRead) {
    writeAll(file(), R"({"completed": "2"})");
    const std::string inProgress = engine::atomicTempPath(file().string()) + "-other1";
    writeAll(inProgress, "{");
    ASSERT_TRUE(store->open(dir.string(), false));
    EXPECT_EQ(store->getStringForKey("completed"), "2");
    store->setStringForKey("completed", "1");
    EXPECT_TRUE(store->flush());
    store->close();
    EXPECT_EQ(readAll(file()), R"({"completed": "2"})");
    EXPECT_TRUE(fs::exists(inProgress));

    writeAll(file(), "not JSON");
    ASSERT_TRUE(store->open(dir.string(), false));
    EXPECT_TRUE(store->entries().empty());
    EXPECT_TRUE(setAsideFiles(dir).empty());
    EXPECT_EQ(readAll(file()), "not JSON");
}

TEST_F(StoreTest, KeepCopyAsideCopiesTheFileOncePerOpen) {
    ASSERT_TRUE(store->open(dir.string()));
    store->setStringForKey("completed", "damaged");
    ASSERT_TRUE(store->flush());
    const std::string before = readAll(file());
    store->keepCopyAside("a value cannot be read");
    store->keepCopyAside("another value cannot be read");
    auto aside = setAsideFiles(dir);
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readAll(aside[0]), before);
    EXPECT_EQ(readAll(file()), before); // still in force
}

// A key that was not UTF-8 was read and written back, and the file was no longer JSON to
// any strict reader. Such an entry is left out, the file as it was copied aside once.
TEST_F(StoreTest, EntriesThatAreNotUtf8AreLeftOutAndTheFileKeptAside) {
    const std::vector<std::pair<const char*, std::string>> bad = {
        {"a lone continuation byte", "\x80"},
        {"a byte that never starts a character", "\xff\xfe"},
        {"a cut-off character", "\xe6\x97"},
        {"an overlong slash", "\xc0\xaf"},
        {"a UTF-16 surrogate", "\xed\xa0\x80"},
        {"past the last code point", "\xf4\x90\x80\x80"},
    };
    for (const bool inKey : {true, false}) {
        for (const auto& [what, bytes] : bad) {
            SCOPED_TRACE(std::string(what) + (inKey ? " in a key" : " in a value"));
            store->clearForTests();
            for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
            const std::string text = "{\"completed\": \"7\", \"ключ ✓\": \"日本\", " +
                                     (inKey ? "\"" + bytes + "\": \"v\"" : "\"k\": \"" + bytes + "\"") + "}";
            writeAll(file(), text);

            ASSERT_TRUE(store->open(dir.string()));
            EXPECT_EQ(store->entries().size(), 2u); // the valid ones, multi-byte text among them
            EXPECT_EQ(store->getStringForKey("completed"), "7");
            auto aside = setAsideFiles(dir);
            ASSERT_EQ(aside.size(), 1u);
            EXPECT_EQ(readAll(aside[0]), text);

            // What is written back is valid JSON, UTF-8 checked; a later open copies nothing.
            store->setStringForKey("selected", "3");
            store->setStringForKey("bad", bytes); // refused
            reopen();
            rapidjson::Document doc;
            doc.Parse<rapidjson::kParseValidateEncodingFlag>(readAll(file()).c_str());
            EXPECT_FALSE(doc.HasParseError()) << readAll(file());
            EXPECT_EQ(store->entries().size(), 3u);
            EXPECT_EQ(setAsideFiles(dir).size(), 1u);
        }
    }
}

TEST(FolderLockTest, ASecondCopyFindsTheFolderTaken) {
    char tmpl[] = "/tmp/vellora-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    engine::FolderLock first, second;
    EXPECT_EQ(first.acquire(tmpl), engine::FolderLock::Result::Held);
    EXPECT_EQ(second.acquire(tmpl), engine::FolderLock::Result::Taken);
    first.release();
    EXPECT_EQ(second.acquire(tmpl), engine::FolderLock::Result::Held);
    second.release();
    fs::remove_all(tmpl);
}

// A lock file that could not be used (a folder, a link, a pipe) made the lock "unavailable",
// and the game saved as if it held it: two copies ran side by side. The file is set aside and
// a fresh one made, and a second copy still finds the folder taken.
TEST(FolderLockTest, ALockFileThatCannotBeUsedIsSetAsideAndStillKeepsASecondCopyOut) {
    using Result = engine::FolderLock::Result;
    const std::vector<std::pair<const char*, std::function<void(const fs::path&)>>> cases = {
        {"a folder", [](const fs::path& lock) { fs::create_directories(lock / "inside"); }},
        {"a link to /dev/zero", [](const fs::path& lock) { fs::create_symlink("/dev/zero", lock); }},
        {"a link to nowhere", [](const fs::path& lock) { fs::create_symlink("/nowhere/at/all", lock); }},
        {"a pipe", [](const fs::path& lock) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
    };
    for (const auto& [what, make] : cases) {
        SCOPED_TRACE(what);
        char tmpl[] = "/tmp/vellora-lock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const fs::path lock = fs::path(tmpl) / engine::FolderLock::kFileName;
        make(lock);
        engine::FolderLock first, second;
        EXPECT_EQ(first.acquire(tmpl), Result::Held);
        EXPECT_NE(first.why().find("moved aside"), std::string::npos) << first.why();
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(lock))) << "a fresh lock file";
        EXPECT_EQ(second.acquire(tmpl), Result::Taken);
        first.release();
        EXPECT_EQ(second.acquire(tmpl), Result::Held);
        EXPECT_EQ(second.why(), "");
        second.release();
        fs::remove_all(tmpl);
    }
}

// A single EIO at the open of the lock file, or root's 0600 file after a run under sudo, set
// the lock file aside as if it were damaged. A lock file that cannot be opened now stays
// where it is, as it is; the folder's own lock still keeps a second copy out, and a signal
// only makes the open be tried again.
TEST(FolderLockTest, ALockFileThatCannotBeOpenedNowIsLeftAsItIs) {
    using Result = engine::FolderLock::Result;
    struct Case {
        int err;
        bool forGood;
    };
    for (const Case& c : {Case{EIO, false}, Case{EIO, true}, Case{EACCES, true}, Case{ENOSPC, false},
                          Case{ENOMEM, true}, Case{EINTR, false}}) {
        SCOPED_TRACE(std::string(std::strerror(c.err)) + (c.forGood ? ", for good" : ", once"));
        char tmpl[] = "/tmp/vellora-lock-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        const fs::path lock = fs::path(tmpl) / engine::FolderLock::kFileName;
        writeAll(lock, "held by an earlier run\n");
        int failed = 0;
        engine::io::setHook([&](engine::io::Call call, const char* path, int) {
            return call == engine::io::Call::Open && lock == path && (c.forGood || failed++ == 0) ? c.err : 0;
        });
        engine::FolderLock first, second;
        EXPECT_EQ(first.acquire(tmpl), Result::Held);
        EXPECT_EQ(second.acquire(tmpl), Result::Taken);
        engine::io::setHook(nullptr);
        if (c.err == EINTR)
            EXPECT_EQ(first.why(), "");
        else
            EXPECT_EQ(first.why(), std::string("vellora.lock cannot be opened (") + std::strerror(c.err) +
                                       "); the folder's own lock keeps other copies out");
        EXPECT_EQ(readAll(lock), "held by an earlier run\n");
        size_t files = 0;
        for (const auto& e : fs::directory_iterator(tmpl)) files += !e.path().empty();
        EXPECT_EQ(files, 1u) << "nothing set aside";
        fs::remove_all(tmpl);
    }
}

// When neither the folder nor the lock file can be opened (a folder the game may not read,
// opens refused here whoever runs the test) there is no lock, and the caller is told why.
TEST(FolderLockTest, WithNoLockToBeHadTheCallerIsToldWhy) {
    char tmpl[] = "/tmp/vellora-lock-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    engine::io::setHook([](engine::io::Call c, const char*, int) { return c == engine::io::Call::Open ? EACCES : 0; });
    engine::FolderLock lock;
    EXPECT_EQ(lock.acquire(tmpl), engine::FolderLock::Result::Unavailable);
    engine::io::setHook(nullptr);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.why().find("the folder cannot be locked (Permission denied)"), std::string::npos) << lock.why();
    fs::remove_all(tmpl);
}

} // namespace
