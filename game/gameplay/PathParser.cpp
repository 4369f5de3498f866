#include "game/gameplay/PathParser.h"

#include <cfloat>
#include <cmath>

#include <rapidjson/error/en.h>

#include "engine/base/Log.h"
#include "engine/core/Director.h"
#include "engine/core/FileUtils.h"

namespace game {

namespace {
const char* const kShapeFile = "paths.json";
std::shared_ptr<PathParser>& instanceSlot() {
    static std::shared_ptr<PathParser> instance;
    return instance;
}
} // namespace

std::shared_ptr<PathParser> PathParser::getInstance() {
    auto& slot = instanceSlot();
    if (!slot) slot = std::make_shared<PathParser>();
    return slot;
}

void PathParser::resetInstance() { instanceSlot().reset(); }

bool PathParser::load() {
    if (loaded_) return true;
    auto* files = engine::FileUtils::getInstance();
    const std::string full = files->fullPathForFilename(kShapeFile);
    auto text = full.empty() ? std::nullopt : files->readFile(full);
    if (!text) {
        // Name where it was looked for, so a miss under one resource folder does not hide another's.
        engine::logOnce(std::string("shape file ") + kShapeFile + " not found (looked in " + files->whereLooked(kShapeFile) +
                        ")");
        return false;
    }
    rapidjson::Document doc;
    // Iterative: a deeply nested file would overflow the stack of the recursive parser.
    doc.Parse<rapidjson::kParseIterativeFlag>(text->c_str(), text->size());
    if (doc.HasParseError() || !doc.IsObject()) {
        const std::string why = doc.HasParseError() ? rapidjson::GetParseError_En(doc.GetParseError())
                                                    : "not a JSON object";
        engine::logOnce(std::string("shape file ") + full + " is unreadable: " + why);
        return false; // left empty: the next request tries again
    }
    document_.Swap(doc);
    documentPath_ = full;
    loaded_ = true;
    ++loads_;
    return true;
}

engine::Ref<PathData> PathParser::read(const std::string& name, double sx, double sy) {
    auto data = PathData::create();
    if (!load()) return data;
    auto member = document_.FindMember(name.c_str());
    if (member == document_.MemberEnd()) {
        // Empty, as asked; but a level built on it cannot be won, and that must not go unseen.
        engine::logOnce("shape file " + documentPath_ + " has no shape \"" + engine::excerpt(name) +
                        "\"; the path that needs it stays empty");
        return data;
    }
    const auto& shape = member->value;
    if (!shape.IsObject() || !shape.HasMember("points") || !shape["points"].IsArray()) {
        engine::logOnce("shape \"" + name + "\" has no points list");
        return data;
    }
    const auto& points = shape["points"];
    data->points.reserve(points.Size());
    for (rapidjson::SizeType i = 0; i < points.Size(); ++i) {
        const auto& p = points[i];
        if (!p.IsArray() || p.Size() != 2 || !p[0].IsNumber() || !p[1].IsNumber()) {
            engine::logOnce("shape \"" + name + "\": point " + std::to_string(i) + " is not two numbers");
            continue;
        }
        const double x = p[0].GetDouble() * 0.01 * sx, y = p[1].GetDouble() * 0.01 * sy;
        // A number past what a float holds would become an infinite position.
        if (!(std::abs(x) <= FLT_MAX && std::abs(y) <= FLT_MAX)) {
            engine::logOnce("shape \"" + name + "\": point " + std::to_string(i) + " is out of range");
            continue;
        }
        data->points.emplace_back(static_cast<float>(x), static_cast<float>(y));
    }
    return data;
}

engine::Ref<PathData> PathParser::pathData(const std::string& name) {
    const double h = engine::Director::getInstance()->getVisibleSize().height;
    return read(name, h, h);
}

engine::Ref<PathData> PathParser::pathData(const std::string& name, const engine::Size& size) {
    return read(name, size.width, size.height);
}

} // namespace game
