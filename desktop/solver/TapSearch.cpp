#include "desktop/solver/TapSearch.h"

#include <algorithm>
#include <chrono>
#include <sstream>
#include <string>

#include "desktop/solver/Branch.h"

namespace solver {

namespace {
using Clock = std::chrono::steady_clock;
using Kind = desktop::InputEvent::Kind;

struct Context {
    const SearchBounds& bounds;
    Clock::time_point deadline;
};

// Replies of a decision's branch: S(olved) frames taps..., T(ime out), N(o solution), B (the
// tap struck but nothing could follow), F (the tap failed or launched nothing); each carries
// the branches tried and crashes seen below it.
std::string encode(char kind, const SearchResult& r) {
    std::ostringstream out;
    out << kind << ' ' << r.branches << ' ' << r.crashes << ' ' << r.frames;
    for (unsigned long t : r.taps) out << ' ' << t;
    return out.str();
}

char decode(const BranchReply& reply, SearchResult& r) {
    std::istringstream in(reply.text);
    char kind = 0;
    if (!reply.ok || !(in >> kind >> r.branches >> r.crashes >> r.frames)) {
        r = SearchResult{};
        r.branches = 1;
        r.crashes = reply.signal ? 1 : 0;
        return 'F';
    }
    for (unsigned long t; in >> t;) r.taps.push_back(t);
    return kind;
}

SearchResult searchDecision(Sim& sim, const Context& c);

// After a tap: plays on without input until every shot has struck or been lost.
// Replies C frame (completed), K frame (every shot struck) or F.
std::string settle(Sim& sim, unsigned long tapFrame, const Context& c) {
    for (;;) {
        LevelWatch& w = sim.watch();
        if (w.completed()) return "C " + std::to_string(sim.frame());
        if (w.failed()) return "F";
        if (w.flying() == 0) return "K " + std::to_string(sim.frame());
        if (sim.frame() > tapFrame + c.bounds.settle) return "F";
        sim.step();
    }
}

// In a branch: taps at the current frame, and when the shot strikes, goes on to the next
// decision.
std::string tryTap(Sim& sim, const Context& c) {
    SearchResult r;
    r.branches = 1;
    const unsigned long t = sim.frame();
    LevelWatch& w = sim.watch();
    const int flyingBefore = w.flying();
    const auto shapeBefore = w.shape();
    sim.touch(Kind::Down);
    bool launched = w.flying() > flyingBefore;
    sim.step();
    launched = launched || w.flying() > flyingBefore || w.shape() != shapeBefore;
    if (!launched) return encode('F', r);
    sim.touch(Kind::Up);
    sim.step();

    // The shot is followed in a branch of its own, so that this copy is still at the frame
    // after the tap and the next tap may come while the shot flies.
    const BranchReply shot = runBranch([&] { return settle(sim, t, c); });
    std::istringstream in(shot.text);
    char outcome = 0;
    unsigned long at = 0;
    if (!shot.ok || !(in >> outcome) || outcome == 'F') {
        r.crashes += shot.signal ? 1 : 0;
        return encode('F', r);
    }
    in >> at;
    if (outcome == 'C') {
        r.taps = {t};
        r.frames = at;
        return encode('S', r);
    }
    SearchResult next = searchDecision(sim, c);
    next.branches += r.branches;
    if (next.kind == SearchResult::Kind::Solved) {
        next.taps.insert(next.taps.begin(), t);
        return encode('S', next);
    }
    return encode(next.kind == SearchResult::Kind::OutOfTime ? 'T' : 'B', next);
}

SearchResult searchDecision(Sim& sim, const Context& c) {
    SearchResult total;
    const unsigned long last = std::min(sim.frame() + c.bounds.window, c.bounds.lastTapFrame);
    unsigned long nextTry = sim.frame();
    int tries = 0;
    for (; sim.frame() <= last; sim.step()) {
        if (Clock::now() >= c.deadline) {
            total.kind = SearchResult::Kind::OutOfTime;
            return total;
        }
        // Without a tap the attempt fails anyway: no later tap of this decision can help.
        if (sim.watch().failed()) break;
        if (sim.frame() < nextTry) continue;
        SearchResult r;
        const char kind = decode(runBranch([&] { return tryTap(sim, c); }), r);
        total.branches += r.branches;
        total.crashes += r.crashes;
        if (kind == 'S') {
            r.kind = SearchResult::Kind::Solved;
            r.branches = total.branches;
            r.crashes = total.crashes;
            return r;
        }
        if (kind == 'T') {
            total.kind = SearchResult::Kind::OutOfTime;
            return total;
        }
        if (kind == 'B') {
            if (++tries >= c.bounds.triesPerDecision) break;
            nextTry = sim.frame() + c.bounds.spread;
        }
    }
    total.kind = SearchResult::Kind::NoSolution;
    return total;
}
} // namespace

SearchResult searchTaps(Sim& sim, const SearchBounds& bounds) {
    const auto budget = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounds.seconds));
    const Context c{bounds, Clock::now() + budget};
    return searchDecision(sim, c);
}

std::vector<desktop::InputEvent> solutionScript(const SearchResult& result, float x, float y) {
    std::vector<desktop::InputEvent> out;
    for (unsigned long t : result.taps) {
        desktop::InputEvent down;
        down.frame = t;
        down.kind = Kind::Down;
        down.x = x;
        down.y = y;
        desktop::InputEvent up = down;
        up.frame = t + 1;
        up.kind = Kind::Up;
        out.push_back(down);
        out.push_back(up);
    }
    return out;
}

} // namespace solver
