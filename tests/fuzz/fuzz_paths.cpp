// The shape file paths.json. Whatever the bytes, every shape it names reads, bad points are
// skipped, and every point handed out is a finite screen position.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <rapidjson/document.h>

#include "engine/base/Log.h"
#include "engine/core/FileUtils.h"
#include "game/gameplay/PathParser.h"

#include "tests/fuzz/FuzzWorkDir.h"

namespace fs = std::filesystem;

namespace {
fs::path workDir() {
    static fs::path dir = [] {
        const std::string tmpl = fuzz_support::makeWorkDir("paths").string();
        engine::setLogQuiet(true);
        engine::FileUtils::getInstance()->setResourceRoot(tmpl);
        return fs::path(tmpl);
    }();
    return dir;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path dir = workDir();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(dir / "paths.json", std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    game::PathParser::resetInstance();
    auto parser = game::PathParser::getInstance();

    // The names to ask for: the file's own, as far as a plain reading finds them.
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseIterativeFlag>(bytes.c_str(), bytes.size());
    std::vector<std::string> names{"triangle", ""};
    if (!doc.HasParseError() && doc.IsObject())
        for (auto it = doc.MemberBegin(); it != doc.MemberEnd(); ++it)
            names.emplace_back(it->name.GetString(), it->name.GetStringLength());

    for (const auto& name : names) {
        auto shape = parser->pathData(name, engine::Size(1920, 1080));
        if (!shape) std::abort();
        for (const auto& p : shape->points)
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) std::abort();
    }
    game::PathParser::resetInstance();
    return 0;
}
