#include "solver/ShotFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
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
    const void* aim = nullptr; // which one, to follow it from frame to frame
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
    for (const auto& aim : level->getAims())
        l.targets.push_back({world(aim.get()), 0.45f * aim->getBoundingBox().size.width, aim.get()});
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

unsigned long nextPass(Sim& sim, unsigned long at, unsigned long until) {
    while (sim.frame() < at) {
        if (sim.watch().failed() || sim.watch().completed()) return 0;
        sim.step();
    }
    const Look first = look(game::Level::getCurrent());
    if (!first.known || first.ghosts.empty()) return 0;
    const engine::Size screen = engine::Director::getInstance()->getVisibleSize();
    // Near enough to strike the same: a hundredth of the screen's diagonal.
    const float near = 0.01f * std::sqrt(screen.width * screen.width + screen.height * screen.height);
    constexpr float kNowhere = std::numeric_limits<float>::infinity();
    // How far the targets of one look are from another's: the farthest. A target struck in
    // between (by a shot already in flight) is no longer waited for.
    auto targetsApart = [](const Look& a, const Look& b) {
        if (!a.known || !b.known) return kNowhere;
        float far = 0;
        int common = 0;
        for (const Target& t : a.targets)
            for (const Target& u : b.targets)
                if (t.aim == u.aim) {
                    far = std::max(far, (t.at - u.at).length());
                    ++common;
                }
        return common > 0 ? far : kNowhere;
    };
    // And the drops a tap would launch, where they stand and where they would fly.
    auto dropsApart = [](const Look& a, const Look& b) {
        if (!a.known || !b.known || a.ghosts.size() != b.ghosts.size()) return kNowhere;
        float far = 0;
        for (size_t i = 0; i < a.ghosts.size(); ++i) {
            far = std::max(far, (a.ghosts[i].from - b.ghosts[i].from).length());
            far = std::max(far, (a.ghosts[i].to - b.ghosts[i].to).length());
        }
        return far;
    };
    // A tap waits for its target to come round: the targets' next pass, the first frame at
    // which they stand as they did, once they have been elsewhere. Targets that stand still
    // wait for nothing, and the drops' own next pass counts instead. A frame's own step is as
    // near as frames can come (something fast moves far in one frame), but a jump (a target
    // leaping across the screen) is no step to be near by.
    struct Pass {
        bool left = false;
        unsigned long at = 0;
        void see(float d, float step, float near, unsigned long frame) {
            if (at != 0) return;
            if (!std::isfinite(d) || !std::isfinite(step) || step > 8 * near || d > 4 * near + step) left = true;
            else if (left && d <= near + step) at = frame;
        }
    };
    Pass targets, drops;
    Look before = first;
    while (sim.frame() < until && targets.at == 0) {
        sim.step();
        if (sim.watch().failed() || sim.watch().completed()) break;
        Look now = look(game::Level::getCurrent());
        targets.see(targetsApart(now, first), targetsApart(now, before), near, sim.frame());
        drops.see(dropsApart(now, first), dropsApart(now, before), near, sim.frame());
        before = std::move(now);
    }
    return targets.left ? targets.at : drops.at;
}

} // namespace solver
