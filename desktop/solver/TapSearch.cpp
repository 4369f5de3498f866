#include "desktop/solver/TapSearch.h"

#include <algorithm>
#include <chrono>
#include <deque>
#include <map>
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
        if (w.flying() == 0) {
            // With nothing left to strike or launch a finale plays, and the level reports its
            // completion when the finale ends.
            if (!w.cleared()) return "K " + std::to_string(sim.frame());
            if (sim.frame() > tapFrame + c.bounds.finale) return "F";
        } else if (sim.frame() > tapFrame + c.bounds.settle) {
            return "F";
        }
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

// ---- the windowed search ----

// A window found by a scan; its first frame is known to be the first only when the frame
// before it was tried too (the scan skips frames after a tap that struck but led nowhere).
struct ScanWindow {
    TapWindow frames;
    bool startKnown = false;
    unsigned long triedBefore = 0; // the last frame tried before it, when its start is not known
    bool endKnown = false;         // the frame after it was tried and does not win
};

struct Scan {
    std::vector<ScanWindow> windows;
    long branches = 0;
    int crashes = 0;
    bool outOfTime = false;
};

std::string encodeScan(const Scan& s) {
    std::ostringstream out;
    out << s.branches << ' ' << s.crashes << ' ' << s.outOfTime << ' ' << s.windows.size();
    for (const ScanWindow& w : s.windows)
        out << ' ' << w.frames.first << ' ' << w.frames.last << ' ' << w.startKnown << ' ' << w.triedBefore << ' '
            << w.endKnown;
    return out.str();
}

Scan decodeScan(const BranchReply& reply) {
    Scan s;
    std::istringstream in(reply.text);
    size_t n = 0;
    if (!reply.ok || !(in >> s.branches >> s.crashes >> s.outOfTime >> n)) {
        s = Scan{};
        s.crashes = reply.signal ? 1 : 0;
        return s;
    }
    for (size_t i = 0; i < n; ++i) {
        ScanWindow w;
        if (!(in >> w.frames.first >> w.frames.last >> w.startKnown >> w.triedBefore >> w.endKnown)) break;
        s.windows.push_back(w);
    }
    return s;
}

// Tries a tap at every frame from the sim's current one on, several side by side, and
// gathers the runs of frames at which the tap wins. Stops past the decision's window, when
// the attempt fails without a tap, after a few striking taps that lead nowhere before any
// window, or once it has looked far enough past the first window.
Scan scanWindows(Sim& sim, const Context& c, unsigned long from, unsigned long to, bool wholeRange) {
    Scan scan;
    const SearchBounds& b = c.bounds;
    while (sim.frame() < from) sim.step();
    unsigned long stopAt = std::min(to, b.lastTapFrame);
    bool stopped = false;
    unsigned long launch = sim.frame();
    int leadNowhere = 0;
    unsigned long plainNext = launch;
    std::deque<std::pair<unsigned long, PendingBranch>> running;
    std::map<unsigned long, char> tried;
    bool open = false;
    ScanWindow current;
    auto close = [&](bool endKnown) {
        if (!open) return;
        current.endKnown = endKnown;
        scan.windows.push_back(current);
        open = false;
        if (!wholeRange) {
            if (scan.windows.size() == 1) stopAt = std::min(stopAt, current.frames.last + b.scanAfter);
            if (static_cast<int>(scan.windows.size()) >= b.windowsPerDecision) stopped = true;
        }
    };
    for (;;) {
        while (!stopped && static_cast<int>(running.size()) < b.sideBySide && launch <= stopAt) {
            if (Clock::now() >= c.deadline) {
                scan.outOfTime = true;
                stopped = true;
                break;
            }
            while (sim.frame() < launch) sim.step();
            // Without a tap the attempt fails anyway: no later tap of this decision can help.
            if (sim.watch().failed()) {
                stopped = true;
                break;
            }
            running.emplace_back(launch, startBranch([&] { return tryTap(sim, c); }));
            ++launch;
        }
        if (running.empty()) break;
        auto [frame, branch] = running.front();
        running.pop_front();
        SearchResult r;
        const char kind = decode(finishBranch(branch), r);
        scan.branches += r.branches;
        scan.crashes += r.crashes;
        if (kind == 'T') scan.outOfTime = true;
        if (scan.outOfTime) stopped = true;
        const bool wins = kind == 'S';
        const auto before = tried.find(frame - 1);
        const bool afterTried = frame > from && before != tried.end();
        tried[frame] = kind;
        if (wins) {
            if (open && afterTried && before->second == 'S') {
                current.frames.last = frame;
                if (!wholeRange && current.frames.width() >= b.longestWindow) {
                    close(false);
                    stopped = true;
                }
            } else {
                close(false);
                current = ScanWindow{};
                current.frames = {frame, frame};
                current.startKnown = frame == from || afterTried;
                if (!current.startKnown) {
                    const auto self = tried.find(frame);
                    current.triedBefore = self == tried.begin() ? from - 1 : std::prev(self)->first;
                }
                open = true;
            }
            continue;
        }
        close(afterTried);
        // Striking taps that lead nowhere are counted, and their neighbours skipped, as the
        // plain search does, so that the scan finds at least the tap it would find; frames
        // tried side by side in between are a bonus.
        if (kind == 'B' && scan.windows.empty() && !wholeRange && frame >= plainNext) {
            if (++leadNowhere >= b.triesPerDecision) stopped = true;
            plainNext = frame + b.spread;
            launch = std::max(launch, plainNext);
        }
    }
    // Branches still running past the stop are waited for and not counted.
    close(false);
    return scan;
}

// The frames of a window whose start the scan skipped: tries each frame between the last
// frame tried before it and its first, and moves its first back over the frames that win.
void findStart(Sim& sim, const Context& c, ScanWindow& w, Scan& total) {
    if (w.startKnown || w.frames.first == 0) return;
    const unsigned long from = w.triedBefore + 1, to = w.frames.first - 1;
    if (from > to) {
        w.startKnown = true;
        return;
    }
    const Scan gap = decodeScan(runBranch([&] { return encodeScan(scanWindows(sim, c, from, to, true)); }));
    total.branches += gap.branches;
    total.crashes += gap.crashes;
    // Only a run that reaches the window's first frame joins it.
    if (!gap.windows.empty() && gap.windows.back().frames.last == to) {
        w.frames.first = gap.windows.back().frames.first;
        w.startKnown = gap.windows.back().startKnown;
    } else {
        w.startKnown = !gap.outOfTime;
    }
}

SearchResult windowedDecision(Sim& sim, const Context& c) {
    SearchResult result;
    const unsigned long start = sim.frame();
    Scan scan = decodeScan(runBranch([&] {
        return encodeScan(scanWindows(sim, c, start, start + c.bounds.window, false));
    }));
    result.branches = scan.branches;
    result.crashes = scan.crashes;
    if (scan.windows.empty()) {
        result.kind = scan.outOfTime ? SearchResult::Kind::OutOfTime : SearchResult::Kind::NoSolution;
        return result;
    }
    ScanWindow best = scan.windows.front();
    for (const ScanWindow& w : scan.windows)
        if (w.frames.width() > best.frames.width()) best = w;
    findStart(sim, c, best, scan);
    result.branches = scan.branches;
    result.crashes = scan.crashes;
    const unsigned long tap = best.frames.first + (best.frames.last - best.frames.first) / 2;

    while (sim.frame() < tap) sim.step();
    sim.touch(Kind::Down);
    sim.step();
    sim.touch(Kind::Up);
    sim.step();
    const BranchReply shot = runBranch([&] { return settle(sim, tap, c); });
    std::istringstream in(shot.text);
    char outcome = 0;
    unsigned long at = 0;
    in >> outcome >> at;
    // The middle of a winning window wins: anything else is a game that does not replay the
    // same, and is reported as no solution rather than written down.
    if (!shot.ok || outcome == 'F' || outcome == 0) {
        result.kind = SearchResult::Kind::NoSolution;
        return result;
    }
    SearchResult next;
    if (outcome == 'C') {
        next.kind = SearchResult::Kind::Solved;
        next.frames = at;
    } else {
        next = windowedDecision(sim, c);
        if (next.kind != SearchResult::Kind::Solved) {
            next.branches += result.branches;
            next.crashes += result.crashes;
            return next;
        }
    }
    next.taps.insert(next.taps.begin(), tap);
    next.windows.insert(next.windows.begin(), best.frames);
    if (next.taps.size() == 1) {
        if (best.startKnown && best.frames.first > start) next.losingLastTap = best.frames.first - 1;
        else if (best.endKnown) next.losingLastTap = best.frames.last + 1;
    }
    next.branches += result.branches;
    next.crashes += result.crashes;
    return next;
}
} // namespace

unsigned long SearchResult::narrowest() const {
    unsigned long n = 0;
    for (const TapWindow& w : windows) n = n == 0 ? w.width() : std::min(n, w.width());
    return n;
}

SearchResult searchWindowedTaps(Sim& sim, const SearchBounds& bounds) {
    const auto budget = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(bounds.seconds));
    const Context c{bounds, Clock::now() + budget};
    return windowedDecision(sim, c);
}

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
