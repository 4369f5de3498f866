#include "desktop/WindowState.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/core/AtomicFile.h"

namespace desktop {

namespace {
constexpr const char* kFileName = "window.json";
constexpr int kMaxSide = 16384; // as --size allows

std::string statePath(const std::string& dataDir) { return (std::filesystem::path(dataDir) / kFileName).string(); }

bool sideOk(const rapidjson::Value& v) { return v.IsInt() && v.GetInt() >= 1 && v.GetInt() <= kMaxSide; }
} // namespace

std::optional<WindowState> loadWindowState(const std::string& dataDir) {
    std::ifstream in(statePath(dataDir), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    // A small flat object: anything deeper, longer or odd is not ours.
    if (text.str().size() > 4096 || doc.Parse(text.str().c_str()).HasParseError() || !doc.IsObject())
        return std::nullopt;
    auto w = doc.FindMember("width"), h = doc.FindMember("height"), f = doc.FindMember("fullscreen");
    if (w == doc.MemberEnd() || h == doc.MemberEnd() || !sideOk(w->value) || !sideOk(h->value)) return std::nullopt;
    WindowState s;
    s.width = w->value.GetInt();
    s.height = h->value.GetInt();
    s.fullscreen = f != doc.MemberEnd() && f->value.IsBool() && f->value.GetBool();
    return s;
}

bool saveWindowState(const std::string& dataDir, const WindowState& state, std::string& error) {
    rapidjson::StringBuffer buf;
    rapidjson::Writer<rapidjson::StringBuffer> out(buf);
    out.StartObject();
    out.Key("width");
    out.Int(state.width);
    out.Key("height");
    out.Int(state.height);
    out.Key("fullscreen");
    out.Bool(state.fullscreen);
    out.EndObject();
    return engine::writeFileAtomically(statePath(dataDir), std::string(buf.GetString()) + "\n", &error);
}

WindowState startWindowState(const Options& options, const std::optional<WindowState>& kept) {
    WindowState s = kept.value_or(WindowState{});
    if (options.sizeGiven) {
        s.width = options.width;
        s.height = options.height;
    }
    if (options.fullscreen) s.fullscreen = true;
    return s;
}

} // namespace desktop
