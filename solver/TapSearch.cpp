#include "solver/TapSearch.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <map>
#include <sstream>
#include <string>

#include "solver/Branch.h"
#include "solver/ShotFilter.h"

namespace solver {

namespace {
using Clock = std::chrono::steady_clock;
using Kind = host::InputEvent::Kind;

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

// Taps at the current frame: the finger goes down, a frame runs, it comes up, a frame runs.
// False (and the finger left down) when the tap launched nothing.
bool tapHere(Sim& sim) {
    host::LevelWatch& w = sim.watch();
    const int flyingBefore = w.flying();
    const auto shapeBefore = w.shape();
    sim.touch(Kind::Down);
    bool launched = w.flying() > flyingBefore;
    sim.step();
    launched = launched || w.flying() > flyingBefore || w.shape() != shapeBefore;
    if (!launched) return false;
    sim.touch(Kind::Up);
    sim.step();
    return true;
}

// After a tap: plays on without input until every shot has struck or been lost.
// 'C' (completed, at the frame after), 'K' (every shot struck, more to do) or 'F'.
struct Settled {
    char kind = 'F';
    unsigned long at = 0;
};

Settled settle(Sim& sim, unsigned long tapFrame, const Context& c) {
    for (;;) {
        host::LevelWatch& w = sim.watch();
        if (w.completed()) return {'C', sim.frame()};
        if (w.failed()) return {};
        if (w.flying() == 0) {
            // With nothing left to strike or launch a finale plays, and the level reports its
            // completion when the finale ends.
            if (!w.cleared()) return {'K', sim.frame()};
            if (sim.frame() > tapFrame + c.bounds.finale) return {};
        } else if (sim.frame() > tapFrame + c.bounds.settle) {
            return {};
        }
        sim.step();
    }
}

// The targets at a decision and which of them the shots still in flight strike without any
// further tap: a later tap's shot strikes only when something else goes too.
struct Baseline {
    std::vector<engine::Ref<game::Aim>> targets;
    std::string struck; // a letter a target: '1' struck without a tap
};

bool struckNow(host::LevelWatch& w, const engine::Ref<game::Aim>& aim) { return w.struckAny({aim}); }

Baseline baselineAt(Sim& sim, const Context& c) {
    Baseline b;
    b.targets = sim.watch().targets();
    b.struck.assign(b.targets.size(), '0');
    if (sim.watch().flying() == 0) return b;
    const BranchReply reply = runBranch([&] {
        settle(sim, sim.frame(), c);
        std::string out;
        for (const auto& aim : b.targets) out += struckNow(sim.watch(), aim) ? '1' : '0';
        return out;
    });
    // Unknown: every target counts as struck anyway, and only new ones tell a strike.
    b.struck = reply.ok && reply.text.size() == b.targets.size() ? reply.text : std::string(b.targets.size(), '1');
    return b;
}

// In a branch: taps at the current frame and follows the shot alone. Replies S (the tap
// completes the level), K (the shot strikes and more is to do) or F. A tap whose shots strike
// nothing is F even when the attempt goes on (a fire drop flies off without failing it): it
// only spends players, and the search looks for the taps that strike.
std::string tryShot(Sim& sim, const Context& c, const Baseline& base) {
    SearchResult r;
    r.branches = 1;
    const unsigned long t = sim.frame();
    const auto targets = sim.watch().targets();
    if (!tapHere(sim)) return encode('F', r);
    const Settled s = settle(sim, t, c);
    if (s.kind == 'C') {
        r.taps = {t};
        r.frames = s.at;
        return encode('S', r);
    }
    if (s.kind != 'K') return encode('F', r);
    bool struck = false;
    for (const auto& aim : targets) {
        if (!struckNow(sim.watch(), aim)) continue;
        const auto at = std::find_if(base.targets.begin(), base.targets.end(),
                                     [&](const engine::Ref<game::Aim>& a) { return a.get() == aim.get(); });
        if (at == base.targets.end() || base.struck[static_cast<size_t>(at - base.targets.begin())] == '0') struck = true;
    }
    return encode(struck ? 'K' : 'F', r);
}

// In a branch: taps at the current frame, whose shot strikes, and searches the taps after it.
// Replies S, T (out of time) or B (nothing could follow).
std::string continueAfterTap(Sim& sim, const Context& c) {
    const unsigned long t = sim.frame();
    tapHere(sim);
    SearchResult next = searchDecision(sim, c);
    if (next.kind == SearchResult::Kind::Solved) {
        next.taps.insert(next.taps.begin(), t);
        return encode('S', next);
    }
    return encode(next.kind == SearchResult::Kind::OutOfTime ? 'T' : 'B', next);
}

// Whether a tap at the current frame wins: the shot alone first, and only a shot that strikes
// is followed by a search of the taps after it (most shots miss, and cost one branch). A frame
// with no player to launch costs none.
char tapOutcome(Sim& sim, const Context& c, const Baseline& base, SearchResult& r) {
    if (!sim.watch().launchable()) return 'F';
    char kind = decode(runBranch([&] { return tryShot(sim, c, base); }), r);
    if (kind != 'K') return kind;
    SearchResult after;
    kind = decode(runBranch([&] { return continueAfterTap(sim, c); }), after);
    after.branches += r.branches;
    after.crashes += r.crashes;
    r = after;
    return kind;
}

// The frames from the current one to last at which a tap may strike, one letter a frame
// ('1' may, '0' misses for sure); every frame may when the look ahead fails.
std::string framesWorthTrying(Sim& sim, unsigned long last) {
    if (std::getenv("VELLORA_SOLVE_TRY_ALL")) return std::string(last + 1 - sim.frame(), '1');
    const BranchReply reply = runBranch([&] { return worthTrying(sim, last); });
    if (!reply.ok || reply.text.size() != last + 1 - sim.frame()) return std::string(last + 1 - sim.frame(), '1');
    return reply.text;
}

SearchResult searchDecision(Sim& sim, const Context& c) {
    SearchResult total;
    const unsigned long last = std::min(sim.frame() + c.bounds.window, c.bounds.lastTapFrame);
    if (sim.frame() > last) return total;
    const unsigned long first = sim.frame();
    const std::string worth = framesWorthTrying(sim, last);
    const Baseline base = baselineAt(sim, c);
    unsigned long nextTry = sim.frame();
    int tries = 0;
    for (; sim.frame() <= last; sim.step()) {
        if (Clock::now() >= c.deadline) {
            total.kind = SearchResult::Kind::OutOfTime;
            return total;
        }
        // Without a tap the attempt fails anyway: no later tap of this decision can help.
        if (sim.watch().failed()) break;
        if (sim.frame() < nextTry || worth[sim.frame() - first] == '0') continue;
        SearchResult r;
        const char kind = tapOutcome(sim, c, base, r);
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

// What the frames of a decision's scan do, from its first frame on: one letter a frame.
// Shots: S (the tap completes the level), K (its shot strikes, more to do), F. Wins: 1 or 0.
struct Scan {
    std::string letters;
    long branches = 0;
    int crashes = 0;
    bool outOfTime = false;
};

std::string encodeScan(const Scan& s) {
    std::ostringstream out;
    out << s.branches << ' ' << s.crashes << ' ' << s.outOfTime << " ." << s.letters;
    return out.str();
}

Scan decodeScan(const BranchReply& reply) {
    Scan s;
    std::istringstream in(reply.text);
    std::string letters;
    if (!reply.ok || !(in >> s.branches >> s.crashes >> s.outOfTime >> letters) || letters.empty()) {
        s = Scan{};
        s.crashes = reply.signal ? 1 : 0;
        return s;
    }
    s.letters = letters.substr(1);
    return s;
}

bool outOfTime(const Context& c) { return Clock::now() >= c.deadline; }

// In a branch: the shot of a tap at every frame from the current one to `to`, several side
// by side. Stops early when the attempt fails without a tap: no later frame can help.
std::string scanShots(Sim& sim, const Context& c, unsigned long to) {
    Scan scan;
    const unsigned long from = sim.frame();
    const std::string worth = framesWorthTrying(sim, to);
    const Baseline base = baselineAt(sim, c);
    std::deque<std::pair<unsigned long, PendingBranch>> running;
    unsigned long launch = from;
    bool stopped = false;
    for (;;) {
        while (!stopped && static_cast<int>(running.size()) < c.bounds.sideBySide && launch <= to) {
            if (outOfTime(c)) {
                scan.outOfTime = stopped = true;
                break;
            }
            while (sim.frame() < launch) sim.step();
            if (sim.watch().failed()) {
                stopped = true;
                break;
            }
            // A branch that answers at once stands for a frame with no player to launch.
            const bool worthIt = worth[launch - from] == '1' && sim.watch().launchable();
            running.emplace_back(launch, worthIt ? startBranch([&] { return tryShot(sim, c, base); }) : PendingBranch{});
            ++launch;
        }
        if (running.empty()) break;
        auto [frame, branch] = running.front();
        running.pop_front();
        SearchResult r;
        const char kind = branch.pid < 0 ? 'F' : decode(finishBranch(branch), r);
        scan.branches += r.branches;
        scan.crashes += r.crashes;
        scan.letters += kind;
    }
    return encodeScan(scan);
}

// In a branch at a frame whose shot strikes: taps there, then the given later taps, each at
// its frame; "W" when they complete the level, "L" otherwise.
std::string replayTaps(Sim& sim, const Context& c, const std::vector<unsigned long>& later) {
    if (!tapHere(sim)) return "L";
    for (unsigned long t : later) {
        while (sim.frame() < t) {
            if (sim.watch().failed()) return "L";
            if (sim.watch().completed()) return "W";
            sim.step();
        }
        if (sim.watch().failed()) return "L";
        if (!tapHere(sim)) return "L";
    }
    return settle(sim, later.empty() ? sim.frame() : later.back(), c).kind == 'C' ? "W" : "L";
}

// Whether a tap at the current frame, whose shot strikes, still wins: first with each of the
// given later taps as they are, then by a search of its own. 'W' (after holds the later taps
// that won), 'L', or 'T' out of time.
char resolveFrame(Sim& sim, const Context& c, const std::vector<std::vector<unsigned long>>& tries,
                  std::vector<unsigned long>& after, Scan& scan) {
    const unsigned long f = sim.frame();
    for (const auto& later : tries) {
        if (later.empty() || later.front() < f + 2) continue;
        ++scan.branches;
        const BranchReply reply = runBranch([&] { return replayTaps(sim, c, later); });
        scan.crashes += reply.signal ? 1 : 0;
        if (reply.ok && reply.text == "W") {
            after = later;
            return 'W';
        }
    }
    SearchResult r;
    const char kind = decode(runBranch([&] { return continueAfterTap(sim, c); }), r);
    scan.branches += r.branches;
    scan.crashes += r.crashes;
    if (kind == 'T') return 'T';
    if (kind != 'S' || r.taps.empty()) return 'L';
    after.assign(r.taps.begin() + 1, r.taps.end());
    return 'W';
}

std::vector<unsigned long> moved(std::vector<unsigned long> taps, long by) {
    for (unsigned long& t : taps) t = static_cast<unsigned long>(static_cast<long>(t) + by);
    return taps;
}

// Frames apart at which a run is first searched: a window as wide holds one of them.
constexpr unsigned long kSampleEvery = 4;

// In a branch, at the first frame of a run of frames whose shots strike: which of them, up to
// `last`, still win. A search that finds nothing is costly, and most frames of a run that
// loses lose, so the run is first searched every few frames, in a copy of its own; then each
// frame near a winning one starts from the later taps that won there or at the frame before
// (neighbours in a window mostly win the same way, the taps as they are or moved with the
// frame) and searches anew only when none do. A frame far from every winning one is taken as
// losing; with `everyFrame`, every frame is searched. A window is followed `longest` frames
// at most.
std::string resolveRun(Sim& sim, const Context& c, unsigned long last, unsigned long longest, bool everyFrame) {
    Scan scan;
    const unsigned long first = sim.frame();
    const unsigned long every = everyFrame ? 1 : kSampleEvery;
    // The samples: a letter each, and the later taps of those that win.
    std::vector<char> sampled;
    std::vector<std::vector<unsigned long>> sampledAfter;
    if (every > 1) {
        const BranchReply reply = runBranch([&] {
            Scan s;
            std::ostringstream taps;
            std::vector<unsigned long> after; // of the sample before, when it won
            for (;;) {
                // A sample after a winning one starts from its later taps, moved with it or not.
                std::vector<std::vector<unsigned long>> tries;
                if (!after.empty()) tries = {moved(after, static_cast<long>(every)), after};
                const char v = resolveFrame(sim, c, tries, after, s);
                if (v != 'W') after.clear();
                if (v == 'T') {
                    s.outOfTime = true;
                    break;
                }
                s.letters += v;
                taps << ' ' << after.size();
                for (unsigned long t : after) taps << ' ' << t;
                if (sim.frame() + every > last) break;
                for (unsigned long k = 0; k < every; ++k) sim.step();
            }
            return encodeScan(s) + taps.str();
        });
        std::istringstream in(reply.text);
        long branches = 0;
        int crashes = 0;
        bool late = true;
        std::string letters;
        if (reply.ok && in >> branches >> crashes >> late >> letters) {
            scan.branches += branches;
            scan.crashes += crashes;
            for (char v : letters.substr(1)) {
                size_t n = 0;
                in >> n;
                std::vector<unsigned long> after(n);
                for (auto& t : after) in >> t;
                sampled.push_back(v);
                sampledAfter.push_back(std::move(after));
            }
        }
        if (late || !reply.ok) {
            scan.outOfTime = late;
            scan.crashes += reply.signal ? 1 : 0;
            return encodeScan(scan);
        }
    }
    auto sample = [&](unsigned long f, long& at) {
        at = static_cast<long>((f - first) / every);
        return static_cast<size_t>(at) < sampled.size() ? sampled[static_cast<size_t>(at)] : 'L';
    };

    std::vector<unsigned long> after; // the later taps that won at the frame before
    unsigned long inWindow = 0;
    for (;; sim.step()) {
        if (outOfTime(c)) {
            scan.outOfTime = true;
            break;
        }
        const unsigned long f = sim.frame();
        char v = 'L';
        long at = 0;
        if (every > 1 && (f - first) % every == 0) {
            v = sample(f, at);
            if (v == 'W') after = sampledAfter[static_cast<size_t>(at)];
        } else {
            // The samples on either side, and the frame before.
            std::vector<std::vector<unsigned long>> tries;
            if (inWindow > 0) tries = {after, moved(after, 1)};
            if (every > 1) {
                const unsigned long left = first + (f - first) / every * every, right = left + every;
                long i = 0;
                if (sample(left, i) == 'W') tries.push_back(moved(sampledAfter[static_cast<size_t>(i)], static_cast<long>(f - left)));
                if (right <= last && sample(right, i) == 'W') {
                    tries.push_back(sampledAfter[static_cast<size_t>(i)]);
                    tries.push_back(moved(sampledAfter[static_cast<size_t>(i)], -static_cast<long>(right - f)));
                }
            }
            if (every == 1 || !tries.empty()) v = resolveFrame(sim, c, tries, after, scan);
            if (v == 'T') {
                scan.outOfTime = true;
                break;
            }
        }
        const bool wins = v == 'W';
        scan.letters += wins ? '1' : '0';
        inWindow = wins ? inWindow + 1 : 0;
        if (f >= last || inWindow >= longest) break;
    }
    return encodeScan(scan);
}

struct Decision {
    std::vector<char> wins; // a frame from the decision's first on
    std::string shots;
    long branches = 0;
    int crashes = 0;
    bool outOfTime = false;
};

// The windows of the tap at the current frame's decision: every frame's shot first, then, run
// by run of striking frames and several runs side by side, which of them still win.
Decision measureDecision(Sim& sim, const Context& c) {
    Decision d;
    const unsigned long start = sim.frame();
    const unsigned long to = std::min(start + c.bounds.window, c.bounds.lastTapFrame);
    if (start > to) return d;
    const Scan shots = decodeScan(runBranch([&] { return scanShots(sim, c, to); }));
    d.shots = shots.letters;
    d.branches = shots.branches;
    d.crashes = shots.crashes;
    d.outOfTime = shots.outOfTime;
    // What the first striking frame waits for may come round again only after the look ahead
    // (a target on a long circuit): the scan then reaches on to its next pass, and as far past
    // it as a window is followed, so that a wider window there is seen.
    const size_t firstStrike = d.shots.find_first_of("KS");
    if (!d.outOfTime && firstStrike != std::string::npos && d.shots.size() == to - start + 1 && to < c.bounds.lastTapFrame) {
        const unsigned long strike = start + firstStrike;
        const BranchReply reply = runBranch([&] {
            return std::to_string(nextPass(sim, strike, std::min(strike + c.bounds.passReach, c.bounds.lastTapFrame)));
        });
        d.crashes += reply.signal ? 1 : 0;
        const unsigned long pass = reply.ok ? std::strtoul(reply.text.c_str(), nullptr, 10) : 0;
        const unsigned long further = std::min(pass + c.bounds.longestWindow, c.bounds.lastTapFrame);
        if (pass > 0 && further > to) {
            const Scan more = decodeScan(runBranch([&] {
                while (sim.frame() <= to) sim.step();
                return scanShots(sim, c, further);
            }));
            d.shots += more.letters;
            d.branches += more.branches;
            d.crashes += more.crashes;
            d.outOfTime = d.outOfTime || more.outOfTime;
        }
    }
    d.wins.assign(d.shots.size(), 0);
    for (size_t i = 0; i < d.shots.size(); ++i) d.wins[i] = d.shots[i] == 'S';

    // Runs of frames whose shots strike with more to do.
    std::vector<std::pair<size_t, size_t>> runs;
    for (size_t i = 0; i < d.shots.size();) {
        if (d.shots[i] != 'K') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < d.shots.size() && d.shots[j + 1] == 'K') ++j;
        runs.emplace_back(i, j);
        i = j + 1;
    }
    const unsigned long longest = c.bounds.longestWindow;
    // The widest window known so far (frames of runs not resolved yet count as losing), and
    // where the first of the widest starts.
    auto widestKnown = [&](size_t& at) {
        unsigned long best = 0, run = 0;
        for (size_t i = 0; i < d.wins.size(); ++i) {
            run = d.wins[i] ? run + 1 : 0;
            if (std::min(run, longest) > best) {
                best = std::min(run, longest);
                at = i + 1 - run;
            }
        }
        return best;
    };
    // The stretch of striking frames around a run: no window holding its frames is wider.
    auto stretchOf = [&](size_t r) {
        size_t a = runs[r].first, b = runs[r].second;
        while (a > 0 && d.shots[a - 1] != 'F') --a;
        while (b + 1 < d.shots.size() && d.shots[b + 1] != 'F') ++b;
        return std::make_pair(a, std::min<unsigned long>(b - a + 1, longest));
    };
    // The runs that could hold the widest windows are resolved first; once a window is known,
    // a run that cannot hold a wider one, or one as wide that starts later, is not resolved at
    // all: the widest window, the first of the widest, is the same either way.
    std::vector<size_t> order(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) order[r] = r;
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t x, size_t y) { return stretchOf(x).second > stretchOf(y).second; });
    auto resolveRuns = [&](bool everyFrame) {
        std::deque<std::pair<size_t, PendingBranch>> running; // by run
        size_t next = 0;
        bool stopped = d.outOfTime;
        for (;;) {
            while (!stopped && next < order.size() && static_cast<int>(running.size()) < c.bounds.sideBySide) {
                const size_t r = order[next++];
                size_t bestAt = 0;
                const unsigned long best = widestKnown(bestAt);
                const auto [stretchAt, reach] = stretchOf(r);
                if (reach < best || (reach == best && stretchAt > bestAt)) continue;
                const unsigned long first = start + runs[r].first, last = start + runs[r].second;
                // Each run's branch plays on to its first frame, so this copy stays at the decision.
                running.emplace_back(r, startBranch([&] {
                                         while (sim.frame() < first) sim.step();
                                         return resolveRun(sim, c, last, longest, everyFrame);
                                     }));
            }
            if (running.empty()) break;
            auto [r, branch] = running.front();
            running.pop_front();
            const Scan run = decodeScan(finishBranch(branch));
            d.branches += run.branches;
            d.crashes += run.crashes;
            if (run.outOfTime) d.outOfTime = stopped = true;
            if (stopped && run.outOfTime) continue;
            // Frames past a run that stopped at its longest window count as losing.
            for (size_t k = 0; k < run.letters.size(); ++k) d.wins[runs[r].first + k] = run.letters[k] == '1';
        }
    };
    resolveRuns(false);
    // Runs searched every few frames miss a window narrower than the gap: when none is found
    // at all, every frame is searched.
    size_t bestAt = 0;
    if (!d.outOfTime && !runs.empty() && widestKnown(bestAt) == 0) resolveRuns(true);
    return d;
}

SearchResult windowedDecision(Sim& sim, const Context& c) {
    SearchResult result;
    const unsigned long start = sim.frame();
    const Decision d = measureDecision(sim, c);
    result.branches = d.branches;
    result.crashes = d.crashes;
    if (d.outOfTime) {
        result.kind = SearchResult::Kind::OutOfTime;
        return result;
    }
    // The widest window, the first of the widest, and no wider than a window is followed.
    TapWindow best;
    bool found = false;
    for (size_t i = 0; i < d.wins.size();) {
        if (!d.wins[i]) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j + 1 < d.wins.size() && d.wins[j + 1]) ++j;
        const TapWindow w{start + i, start + std::min<size_t>(j, i + c.bounds.longestWindow - 1)};
        if (!found || w.width() > best.width()) best = w;
        found = true;
        i = j + 1;
    }
    if (!found) {
        result.kind = SearchResult::Kind::NoSolution;
        return result;
    }
    const unsigned long tap = best.first + (best.last - best.first) / 2;
    const char shot = d.shots[tap - start];

    while (sim.frame() < tap) sim.step();
    SearchResult next;
    if (shot == 'S') {
        SearchResult r;
        // The middle of a winning window wins: anything else is a game that does not replay the
        // same, and is reported as no solution rather than written down.
        if (decode(runBranch([&] { return tryShot(sim, c, Baseline{}); }), r) != 'S') {
            result.kind = SearchResult::Kind::NoSolution;
            return result;
        }
        next.kind = SearchResult::Kind::Solved;
        next.frames = r.frames;
        // A frame next to the last tap's window that was tried and lost: the replay's twin.
        const size_t before = best.first - start, after = best.last - start + 1;
        if (before > 0 && !d.wins[before - 1]) next.losingLastTap = best.first - 1;
        else if (after < d.wins.size() && !d.wins[after]) next.losingLastTap = best.last + 1;
    } else {
        if (!tapHere(sim)) {
            result.kind = SearchResult::Kind::NoSolution;
            return result;
        }
        next = windowedDecision(sim, c);
        if (next.kind != SearchResult::Kind::Solved) {
            next.branches += result.branches;
            next.crashes += result.crashes;
            return next;
        }
    }
    next.taps.insert(next.taps.begin(), tap);
    next.windows.insert(next.windows.begin(), best);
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

std::vector<host::InputEvent> solutionScript(const SearchResult& result, float x, float y) {
    std::vector<host::InputEvent> out;
    for (unsigned long t : result.taps) {
        host::InputEvent down;
        down.frame = t;
        down.kind = Kind::Down;
        down.x = x;
        down.y = y;
        host::InputEvent up = down;
        up.frame = t + 1;
        up.kind = Kind::Up;
        out.push_back(down);
        out.push_back(up);
    }
    return out;
}

} // namespace solver
