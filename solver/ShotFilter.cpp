#include "solver/ShotFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/Director.h"
#include "game/gameplay/Aim.h"
#include "game/gameplay/Level.h"
#include "game/gameplay/Player.h"

namespace solver {

namespace {
using engine::Vec2;

// The flight of a drop launched now: from where it stands, one screen diagonal the way it
// faces (the level turns it by every node that carried it), in world points.
struct Ghost {
    Vec2 from, to;
    float radius = 0;
};

struct Target {
    Vec2 at;
    float radius = 0;
};

// A frame's look: the drops a tap would launch, and every target standing.
struct Look {
    bool known = false; // false: a level or a player this filter does not vouch for
    std::vector<Ghost> ghosts;
    std::vector<Target> targets;
};

Vec2 world(const engine::Node* node) {
    return node->getParent() ? node->getParent()->convertToWorldSpace(node->getPosition()) : node->getPosition();
}

Look look(game::Level* level) {
    Look l;
    if (!level || level->getClassName() != "Level0") return l;
    const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
    const float diagonal = std::sqrt(screen.width * screen.width + screen.height * screen.height);
    for (const auto& p : level->getPlayers()) {
        if (!p->canLaunch()) continue;
        if (p->getType() != game::Player::kDrop && p->getType() != game::Player::kFireDrop) return l;
        float turn = p->getRotation();
        for (engine::Node* n = p->getParent(); n && n != level; n = n->getParent()) turn += n->getRotation();
        const float a = engine::degToRad(turn);
        const Vec2 at = world(p.get());
        const Vec2 local = level->convertToNodeSpace(at);
        const Vec2 end = level->convertToWorldSpace(local + Vec2(std::sin(a) * diagonal, std::cos(a) * diagonal));
        l.ghosts.push_back({at, end, 0.5f * p->getBoundingBox().size.width});
    }
    for (const auto& aim : level->getAims()) l.targets.push_back({world(aim.get()), 0.45f * aim->getBoundingBox().size.width});
    l.known = true;
    return l;
}

float distanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const Vec2 q = a + ab * t;
    return (p - q).length();
}
} // namespace

std::string worthTrying(Sim& sim, unsigned long last) {
    const unsigned long from = sim.frame();
    // A flight lasts 48 frames at full speed; slow motion after the tap stretches it and shifts
    // the targets' phase against it, so the targets are looked at over a wide span around it.
    constexpr unsigned long kBefore = 30, kAfter = 180;
    // Slow motion also zooms the level out by up to a twentieth, which moves points apart
    // by as much; the margin covers it with room to spare.
    const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
    const float margin = 0.08f * std::sqrt(screen.width * screen.width + screen.height * screen.height);

    std::vector<Look> looks;
    const unsigned long end = last + kAfter;
    for (;;) {
        if (sim.watch().failed() || sim.watch().completed()) break;
        looks.push_back(look(game::Level::getCurrent()));
        if (sim.frame() >= end) break;
        sim.step();
    }
    std::string out;
    for (unsigned long f = from; f <= last; ++f) {
        const size_t i = f - from;
        // Past the look ahead (the attempt ended by itself) nothing is known.
        if (i >= looks.size() || i + kAfter >= looks.size() || !looks[i].known) {
            out += '1';
            continue;
        }
        bool near = false;
        const size_t lo = i > kBefore ? i - kBefore : 0, hi = i + kAfter;
        for (const Ghost& g : looks[i].ghosts) {
            for (size_t k = lo; k <= hi && !near; ++k)
                for (const Target& t : looks[k].targets)
                    if (distanceToSegment(t.at, g.from, g.to) <= t.radius + g.radius + margin) {
                        near = true;
                        break;
                    }
            if (near) break;
        }
        out += near ? '1' : '0';
    }
    return out;
}

} // namespace solver
