// settings.json as a player's disk may hold it. Whatever the bytes, the store opens; a file
// it cannot read is set aside unchanged, a file it reads comes back the same after a write
// and a reopen (less the entries that are not UTF-8 text), and what it writes is valid JSON.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <rapidjson/document.h>

#include "engine/base/Log.h"
#include "engine/core/KeyValueStore.h"

#include "tests/support/FileText.h"

#include "tests/fuzz/FuzzWorkDir.h"

namespace fs = std::filesystem;
using test_support::readAll;

namespace {
fs::path workDir() {
    static fs::path dir = [] {
        const std::string tmpl = fuzz_support::makeWorkDir("settings").string();
        engine::setLogQuiet(true);
        return fs::path(tmpl);
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = workDir();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(dir / "settings.json", std::ios::binary);
        out << bytes;
    }

    auto* store = engine::KeyValueStore::getInstance();
    store->clearForTests();
    if (!store->open(dir.string())) std::abort();
    if (!store->setAsidePath().empty()) {
        // Set aside means kept: the player's bytes are all still there.
        if (readAll(store->setAsidePath()) != bytes || !store->entries().empty()) std::abort();
        store->clearForTests();
        return 0;
    }
    auto before = store->entries();
    store->setStringForKey("fuzz\x01key", "written");
    before["fuzz\x01key"] = "written";
    store->close();
    // What the store writes is valid JSON, its text UTF-8, whatever it read.
    rapidjson::Document written;
    const std::string text = readAll(dir / "settings.json");
    if (written.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str(), text.size()).HasParseError()) std::abort();
    if (!store->open(dir.string()) || !store->setAsidePath().empty() || store->entries() != before) std::abort();
    store->clearForTests();
    return 0;
}
