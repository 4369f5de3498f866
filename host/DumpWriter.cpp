/*
 * Builds one JSON document from the running scene, the renderer's counts, the logged calls and the
 * game's own state, then writes it out as indented text. dumpText drives the work, and dumpNode
 * calls itself for the children of each node. All values share the document's allocator, so they
 * are valid only while that document lives. Members are added in a fixed order, which keeps two
 * dumps comparable line by line.
 */
#include "host/DumpWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "host/OutputFile.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/scene/Scene.h"
#include "game/GameEntry.h"

namespace host {

namespace {
using Alloc = rapidjson::Document::AllocatorType;

rapidjson::Value number(double v) {
    if (!std::isfinite(v))
        return rapidjson::Value(); // null: JSON has no NaN
    // 1.23456 becomes 1235 / 1000 = 1.235, and -0.0004 becomes a negative zero, which the next
    // step turns into a plain one.
    double r = std::round(v * 1000.0) / 1000.0;
    if (r == 0)
        r = 0; // no "-0.0"
    // The bound keeps the cast well inside the range of int64_t; larger whole numbers stay
    // doubles.
    if (std::fabs(r) < 1e15 && r == std::trunc(r))
        return rapidjson::Value(static_cast<int64_t>(r));
    return rapidjson::Value(r);
}

rapidjson::Value pair(double a, double b, Alloc& alloc) {
    rapidjson::Value v(rapidjson::kArrayType);
    v.PushBack(number(a), alloc);
    v.PushBack(number(b), alloc);
    return v;
}

rapidjson::Value text(const std::string& s, Alloc& alloc) {
    // Passing the allocator makes RapidJSON copy the characters. Without the copy, the value would
    // point into temporaries such as the string getClassName returns.
    return rapidjson::Value(s.data(), static_cast<rapidjson::SizeType>(s.size()), alloc);
}

rapidjson::Value callArg(const engine::CallArg& a, Alloc& alloc) {
    switch (a.kind) {
    case engine::CallArg::Kind::String: return text(a.text, alloc);
    case engine::CallArg::Kind::Bool: return rapidjson::Value(a.flag);
    case engine::CallArg::Kind::Number: break;
    }
    return number(a.number);
}
} // namespace

// Writes a node before its children and keeps their order. The depth of the recursion is the depth
// of the tree. Any allocator passed in must be the one of the document that will hold the result.
void dumpNode(const engine::Node* node, rapidjson::Value& out, Alloc& alloc) {
    if (!node) {
        out.SetNull();
        return;
    }
    out.SetObject();
    out.AddMember("class", text(node->getClassName(), alloc), alloc);
    out.AddMember("tag", number(node->getTag()), alloc);
    out.AddMember("z", number(node->getLocalZOrder()), alloc);
    engine::Vec2 world = node->convertToWorldSpaceAR(engine::Vec2(0, 0));
    out.AddMember("world", pair(world.x, world.y, alloc), alloc);
    out.AddMember("size", pair(node->getContentSize().width, node->getContentSize().height, alloc), alloc);
    out.AddMember("rotation", number(node->getRotation()), alloc);
    out.AddMember("scale", pair(node->getScaleX(), node->getScaleY(), alloc), alloc);
    out.AddMember("visible", node->isVisible(), alloc);
    out.AddMember("opacity", number(node->getOpacity()), alloc);
    rapidjson::Value color(rapidjson::kArrayType);
    color.PushBack(number(node->getColor().r), alloc);
    color.PushBack(number(node->getColor().g), alloc);
    color.PushBack(number(node->getColor().b), alloc);
    out.AddMember("color", color, alloc);
    out.AddMember("actions", number(node->getNumberOfRunningActions()), alloc);
    rapidjson::Value children(rapidjson::kArrayType);
    for (const auto& child : node->getChildren()) {
        rapidjson::Value c;
        dumpNode(child.get(), c, alloc);
        // PushBack moves the value and leaves c null, which is why each child gets a fresh one.
        children.PushBack(c, alloc);
    }
    out.AddMember("children", children, alloc);
}

std::string dumpText(unsigned long framesRun) {
    auto* director = engine::Director::getInstance();
    rapidjson::Document doc(rapidjson::kObjectType);
    auto& alloc = doc.GetAllocator();
    doc.AddMember("frame", number(static_cast<double>(framesRun)), alloc);
    doc.AddMember("timeScale", number(director->getScheduler()->getTimeScale()), alloc);

    // Stays null when no scene is running, so the "scene" member is present either way.
    rapidjson::Value scene;
    dumpNode(director->getRunningScene(), scene, alloc);
    doc.AddMember("scene", scene, alloc);

    // The last frame's picture as the renderer sees it: what the scene asked to draw, what
    // was left once the hidden quads were dropped, and the backend calls that draws.
    director->visitScene();
    // Read after the visit above, which happens once the node tree has already been dumped.
    const engine::RenderStats& stats = director->getRenderer().stats();
    rapidjson::Value render(rapidjson::kObjectType);
    render.AddMember("quadsSubmitted", number(stats.quadsSubmitted), alloc);
    render.AddMember("quadsDrawn", number(stats.quadsDrawn), alloc);
    render.AddMember("backendCalls", number(stats.batches), alloc);
    doc.AddMember("render", render, alloc);

    rapidjson::Value events(rapidjson::kArrayType);
    for (const auto& r : engine::CallLog::instance().records()) {
        rapidjson::Value e(rapidjson::kObjectType);
        e.AddMember("frame", number(static_cast<double>(r.frame)), alloc);
        e.AddMember("service", text(r.service, alloc), alloc);
        e.AddMember("call", text(r.call, alloc), alloc);
        rapidjson::Value args(rapidjson::kArrayType);
        for (const auto& a : r.args)
            args.PushBack(callArg(a, alloc), alloc);
        e.AddMember("args", args, alloc);
        events.PushBack(e, alloc);
    }
    doc.AddMember("events", events, alloc);

    // dumpGame fills this value itself and must use the same allocator, since the result is moved
    // into the document.
    rapidjson::Value gameState;
    game::dumpGame(gameState, alloc);
    doc.AddMember("game", gameState, alloc);

    rapidjson::StringBuffer buf;
    rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buf);
    writer.SetIndent(' ', 2);
    // Keeps short arrays such as "world" or "color" on one line.
    writer.SetFormatOptions(rapidjson::kFormatSingleLineArray);
    doc.Accept(writer);
    // The text is copied out before the buffer goes, with a newline to end the file.
    return std::string(buf.GetString(), buf.GetSize()) + "\n";
}

bool writeDump(const std::string& path, unsigned long framesRun, std::string& error) {
    // Whole or not at all: a full disk leaves no empty or cut-off dump behind.
    return writeOutput(path, dumpText(framesRun), error);
}

} // namespace host
