// games.json as the player's disk may hold it. Whatever the bytes, the service starts; a
// file it cannot read is set aside unchanged, and a file it reads gives every score and
// step it holds, as written.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include <rapidjson/document.h>

#include "engine/base/Log.h"
#include "services/GamesService.h"

#include "tests/support/FileText.h"

#include "tests/fuzz/FuzzWorkDir.h"

namespace fs = std::filesystem;
using test_support::readAll;

namespace {
fs::path workDir() {
    static fs::path dir = [] {
        const std::string tmpl = fuzz_support::makeWorkDir("games").string();
        engine::setLogQuiet(true);
        return fs::path(tmpl);
    }();
    return dir;
}

fs::path setAsideFile(const fs::path& dir) {
    for (const auto& e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("games.json.corrupt-", 0) == 0) return e.path();
    return {};
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = workDir();
    for (const auto& e : fs::directory_iterator(dir)) fs::remove_all(e.path());
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const fs::path file = dir / "games.json";
    {
        std::ofstream out(file, std::ios::binary);
        out << bytes;
    }

    auto service = services::makeLocalGamesService(file.string());
    if (fs::path aside = setAsideFile(dir); !aside.empty()) {
        if (readAll(aside) != bytes || fs::exists(file)) std::abort();
        return 0;
    }
    // Read: each kept value is the one the file holds (the last, for a name given twice).
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(bytes.c_str(), bytes.size());
    if (doc.HasParseError() || !doc.IsObject()) std::abort();
    auto check = [&](const char* section, bool steps) {
        auto m = doc.FindMember(section);
        if (m == doc.MemberEnd()) return;
        for (auto it = m->value.MemberBegin(); it != m->value.MemberEnd(); ++it) {
            std::string name(it->name.GetString(), it->name.GetStringLength());
            auto last = m->value.MemberEnd();
            for (auto j = m->value.MemberBegin(); j != m->value.MemberEnd(); ++j)
                if (std::string(j->name.GetString(), j->name.GetStringLength()) == name) last = j;
            if (last != it) continue;
            long long want = it->value.GetInt64();
            long long got = steps ? service->achievementSteps(name) : service->bestScore(name);
            if (got != want) std::abort();
        }
    };
    check("leaderboards", false);
    check("achievements", true);
    return 0;
}
