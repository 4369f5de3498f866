/*
 * Turns a level's state into JSON and offers it as a section of the dump registry. The registered
 * writer looks up the current level on every call instead of keeping a pointer, so one
 * registration serves all levels as they come and go. Everything is built with the caller's
 * allocator, which must belong to the document that receives the result.
 */
#include "game/gameplay/LevelDump.h"

#include "game/DumpRegistry.h"
#include "game/gameplay/Level.h"

namespace game {

namespace {
using Alloc = rapidjson::Document::AllocatorType;

rapidjson::Value point(engine::Vec2 p, Alloc& alloc) {
    rapidjson::Value v(rapidjson::kArrayType);
    v.PushBack(p.x, alloc).PushBack(p.y, alloc);
    return v;
}

// Without a parent, a node's own position is taken as its world position.
engine::Vec2 world(const engine::Node* n) {
    return n->getParent() ? n->getParent()->convertToWorldSpace(n->getPosition()) : n->getPosition();
}
} // namespace

void writeLevelDump(const Level* level, rapidjson::Value& out, Alloc& alloc) {
    // With no running level the section is an explicit null, so the output is set either way.
    if (!level) {
        out.SetNull();
        return;
    }
    out.SetObject();
    // The name is a temporary string; passing the allocator makes RapidJSON copy the text instead
    // of pointing at memory about to be freed.
    out.AddMember("class", rapidjson::Value(level->getClassName().c_str(), alloc), alloc);
    out.AddMember("hitAllTargets", level->getHitAllTargets(), alloc);

    rapidjson::Value players(rapidjson::kArrayType);
    for (const auto& p : level->getPlayers()) {
        rapidjson::Value o(rapidjson::kObjectType);
        o.AddMember("type", p->getType(), alloc);
        o.AddMember("world", point(world(p), alloc), alloc);
        o.AddMember("rotation", p->getRotation(), alloc);
        o.AddMember("active", p->getIsActive(), alloc);
        o.AddMember("swing", p->getSwing(), alloc);
        o.AddMember("pathStep", p->getPathStep(), alloc);
        o.AddMember("pathStepIndex", p->getPathStepIndex(), alloc);
        // PushBack moves the object and leaves it null, which is why each player gets a new one.
        players.PushBack(o, alloc);
    }
    out.AddMember("players", players, alloc);

    rapidjson::Value aims(rapidjson::kArrayType);
    for (const auto& a : level->getAims()) {
        rapidjson::Value o(rapidjson::kObjectType);
        o.AddMember("world", point(world(a), alloc), alloc);
        o.AddMember("size", a->getContentSize().width, alloc);
        o.AddMember("active", a->getActive(), alloc);
        aims.PushBack(o, alloc);
    }
    out.AddMember("aims", aims, alloc);

    rapidjson::Value paths(rapidjson::kArrayType);
    for (const auto& p : level->getPaths()) {
        rapidjson::Value o(rapidjson::kObjectType);
        o.AddMember("type", static_cast<int>(p->getType()), alloc);
        o.AddMember("dots", static_cast<unsigned>(p->dots().size()), alloc);
        const engine::Color3B c = p->getPointColor();
        rapidjson::Value color(rapidjson::kArrayType);
        color.PushBack(c.r, alloc).PushBack(c.g, alloc).PushBack(c.b, alloc);
        o.AddMember("pointColor", color, alloc);
        paths.PushBack(o, alloc);
    }
    out.AddMember("paths", paths, alloc);
}

void registerLevelDump() {
    // Every level calls this on entering, but only the first call adds the section.
    static bool registered = false;
    if (registered) return;
    registered = true;
    registerDumpSection("level",
                        [](rapidjson::Value& out, Alloc& alloc) { writeLevelDump(Level::getCurrent(), out, alloc); });
}

} // namespace game
