/*
 * Reads and writes a small JSON file holding the window's size and fullscreen flag, and settles
 * what a run opens with. Loading tells apart no file, bad content and a file that cannot be read
 * just now, so that only bad content gives a reason for setting the file aside. startWindowState
 * then lays the command-line options over whatever was loaded.
 */
#include "desktop/WindowState.h"

#include <filesystem>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "engine/base/Log.h"
#include "engine/core/AtomicFile.h"

namespace desktop {

namespace {
constexpr const char* kFileName = "window.json";
constexpr int kMaxSide = 16384;         // as --size allows
constexpr size_t kMaxFileBytes = 4096; // a few dozen bytes are written

std::string statePath(const std::string& dataDir) { return (std::filesystem::path(dataDir) / kFileName).string(); }

// The type test comes first because GetInt asserts on anything else: 800.5, "800" and 0 all fail,
// 16384 passes.
bool sideOk(const rapidjson::Value& v) { return v.IsInt() && v.GetInt() >= 1 && v.GetInt() <= kMaxSide; }
} // namespace

std::optional<WindowState> loadWindowState(const std::string& dataDir, std::string* whyUnusable,
                                           std::string* whyUnreadable) {
    auto unusable = [&](const std::string& why) -> std::optional<WindowState> {
        if (whyUnusable) *whyUnusable = why;
        return std::nullopt;
    };
    // Both reasons start out empty, so a missing file, which sets neither, cannot be mistaken for
    // a bad one.
    if (whyUnusable) whyUnusable->clear();
    if (whyUnreadable) whyUnreadable->clear();
    // As the settings are read: a regular file of a sane size, so that a pipe cannot hang the
    // start and a link to a device cannot fill the memory.
    std::string text, why;
    switch (engine::readKeptFile(statePath(dataDir), kMaxFileBytes, text, why)) {
    case engine::KeptFileRead::Missing: return std::nullopt;
    case engine::KeptFileRead::Refused: return unusable(why);
    case engine::KeptFileRead::Unreadable:
        if (whyUnreadable) *whyUnreadable = engine::shownPath(statePath(dataDir)) + " " + why;
        return std::nullopt;
    case engine::KeptFileRead::Ok: break;
    }
    // RapidJSON takes a NUL for the end of its input, so one is refused beforehand; otherwise
    // whatever followed it would go unnoticed.
    rapidjson::Document doc;
    // A small flat object: anything deeper or odd is not ours.
    if (text.find('\0') != std::string::npos || doc.Parse(text.c_str(), text.size()).HasParseError() || !doc.IsObject())
        return unusable("is not a JSON object");
    // RapidJSON keeps repeated names and FindMember returns the first, so
    // {"width":800,"width":900} would quietly load as 800. The file size limit keeps this pairwise
    // comparison short.
    for (auto a = doc.MemberBegin(); a != doc.MemberEnd(); ++a)
        for (auto b = doc.MemberBegin(); b != a; ++b)
            if (a->name == b->name)
                return unusable("holds \"" + engine::excerpt(a->name.GetString()) + "\" twice");
    auto w = doc.FindMember("width"), h = doc.FindMember("height"), f = doc.FindMember("fullscreen");
    if (w == doc.MemberEnd() || h == doc.MemberEnd() || !sideOk(w->value) || !sideOk(h->value))
        return unusable("has no width and height of 1 to " + std::to_string(kMaxSide));
    // Unlike the two sides, fullscreen may be left out and then counts as false.
    if (f != doc.MemberEnd() && !f->value.IsBool())
        return unusable("has a \"fullscreen\" that is neither true nor false");
    WindowState s;
    s.width = w->value.GetInt();
    s.height = h->value.GetInt();
    s.fullscreen = f != doc.MemberEnd() && f->value.GetBool();
    return s;
}

void setWindowStateAside(const std::string& dataDir, const std::string& why) {
    const std::string path = statePath(dataDir);
    const std::string aside = engine::setFileAside(path);
    engine::log("window: " + engine::shownPath(path) + " " + why + "; " +
                (aside.empty() ? std::string("it could not be moved aside") : "moved aside to " + engine::shownPath(aside)) +
                ", opening at the default size");
}

void removeTornWindowState(const std::string& dataDir) { engine::removeTornWrites(statePath(dataDir)); }

// The sides are not checked here: one outside 1 to kMaxSide is written as it is, and the next load
// refuses the file.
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

WindowState startWindowState(const host::Options& options, const std::optional<WindowState>& kept) {
    WindowState s = kept.value_or(WindowState{});
    if (options.sizeGiven) {
        s.width = options.width;
        s.height = options.height;
    }
    // The option can only switch fullscreen on: a kept 1000 by 600 fullscreen state with a given
    // size of 800 by 500 opens fullscreen, with 800 by 500 as its size.
    if (options.fullscreen) s.fullscreen = true;
    return s;
}

} // namespace desktop
