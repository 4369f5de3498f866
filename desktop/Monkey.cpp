/*
 * Plays the game with seeded random input and checks after every frame that its saved progress
 * holds together. runMonkey() hands one launch to playOneLaunch(), which plans gestures with Dice,
 * dispatches them when their frame comes and has Rules compare the store in memory with the
 * settings file. When the game ends itself or the first half of the run is over, the program
 * executes itself again, and the Carried state crosses over in an environment variable. Dice are
 * seeded from the run's seed and the launch number, so a broken run can be played again.
 */
#include "desktop/Monkey.h"

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <SDL.h>

#include "host/Host.h"
#include "engine/core/CallLog.h"
#include "engine/core/Director.h"
#include "engine/core/KeyValueStore.h"
#include "game/GameEntry.h"
#include "game/frame/GameDirector.h"
#include "game/frame/QxEncryption.h"

// Present when the leak sanitizer is linked in: a launch that is followed by another is
// checked before the program starts again, as the last one is when it exits.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace fs = std::filesystem;

namespace desktop {

namespace {

// How one launch hands the run on to the next, across the restart of the program.
constexpr const char* kResumeVariable = "VELLORA_MONKEY_RESUME";
constexpr unsigned long kScreenEvery = 10; // frames between looks at the screen shown

// splitmix64: our own generator, so that a seed replays the same run on every machine.
class Dice {
public:
    explicit Dice(uint64_t seed) : state_(seed) {}
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends count: between(3, 30) is 3 + next() % 28. hi must not be below lo, and the span
    // must not cover the whole type, or the divisor wraps to 0.
    unsigned long between(unsigned long lo, unsigned long hi) { return lo + next() % (hi - lo + 1); }
    // Keeps the top 24 bits, as many as a float holds exactly, so the fraction is at most (2^24 -
    // 1) / 2^24 and does not round up to 1.
    float below(float limit) { return static_cast<float>(next() >> 40) / static_cast<float>(1ull << 24) * limit; }

private:
    uint64_t state_;
};

// What carries over from one launch of the game to the next.
struct Carried {
    int phase = 1; // 1: the first folder, 2: the one that starts with progress
    int launch = 1;
    unsigned long events = 0, frames = 0;
    int highest = -1; // the highest "completed" seen on disk in this folder
    std::string folder, tempRoot;
    std::set<std::string> screens;
    std::set<int> levels;

    // Writes nine lines in the order load() reads them. The paths get lines of their own because
    // they may hold spaces, and levels 0 and 3 become "0,3,". An empty set still writes its line
    // break: without it the last getline in load() would find nothing and refuse the state.
    std::string save() const {
        std::ostringstream out;
        out << phase << '\n' << launch << '\n' << events << '\n' << frames << '\n' << highest << '\n'
            << folder << '\n' << tempRoot << '\n';
        for (const auto& s : screens) out << s << '|';
        out << '\n';
        for (int l : levels) out << l << ',';
        out << '\n';
        return out.str();
    }
    bool load(const std::string& text) {
        std::istringstream in(text);
        std::string screenList, levelList;
        in >> phase >> launch >> events >> frames >> highest;
        // Skips the line break after the fifth number; otherwise folder would read as empty and
        // the lines after it would shift by one. A number that did not parse leaves the stream
        // failed, so the getlines fail too and the text is refused.
        in.ignore(1);
        if (!std::getline(in, folder) || !std::getline(in, tempRoot) || !std::getline(in, screenList) ||
            !std::getline(in, levelList))
            return false;
        std::istringstream s(screenList), l(levelList);
        for (std::string name; std::getline(s, name, '|');) screens.insert(name);
        for (std::string n; std::getline(l, n, ',');) levels.insert(std::atoi(n.c_str()));
        return true;
    }
};

// The entries are stored under enciphered names, so the lookup needs the enciphered key. It is
// made once and kept, because completedIn() runs at every frame.
const std::string& completedKey() {
    static const std::string key = game::QxEncryption::encryptString("completed");
    return key;
}

int completedIn(const std::map<std::string, std::string>& entries) {
    auto it = entries.find(completedKey());
    return it == entries.end() ? 0 : std::atoi(game::QxEncryption::decryptString(it->second).c_str());
}

void say(const std::string& line) {
    std::fputs(("monkey: " + line + "\n").c_str(), stdout);
    std::fflush(stdout); // the kill test reads it as it comes
}

// The rules, checked after every frame. check() returns "" or what is broken.
class Rules {
public:
    Rules(std::string file, int diskHighest) : file_(std::move(file)), diskHighest_(diskHighest) {}

    // Works in three steps: memory against the highest value so far, the file if its stat data
    // changed, then the store against the copy last read from disk. The first broken rule is
    // returned at once. stepped is false for an idle frame, which may leave the store dirty.
    std::string check(bool stepped) {
        auto* store = engine::KeyValueStore::getInstance();
        const int inMemory = completedIn(store->entries());
        if (inMemory < memoryHighest_)
            return "\"completed\" went down from " + std::to_string(memoryHighest_) + " to " + std::to_string(inMemory);
        // The value just seen is the new floor: after 3, another 3 or a 4 passes and a 2 is
        // reported. The floor starts at -1, so the first frame sets it.
        memoryHighest_ = inMemory;
        if (!store->isSaving()) return "";
        if (stepped && store->isDirty()) return "what the frame wrote did not reach the disk";

        struct stat st {};
        const bool exists = ::stat(file_.c_str(), &st) == 0;
        // A file renamed into place has another inode even when its size is the same, and a
        // rewrite in place shows in the time. seenFile_ starts false, so a file that exists at the
        // first check counts as changed and is read.
        const bool changed = exists != seenFile_ ||
                             (exists && (st.st_ino != seen_.st_ino || st.st_size != seen_.st_size ||
                                         st.st_mtim.tv_sec != seen_.st_mtim.tv_sec ||
                                         st.st_mtim.tv_nsec != seen_.st_mtim.tv_nsec));
        if (changed) {
            // Reached only if the file was there at an earlier check: one that has not been made
            // yet is no change.
            if (!exists) return "the settings file is gone";
            std::map<std::string, std::string> entries;
            std::string why;
            if (engine::KeyValueStore::readFile(file_, entries, why) != engine::KeyValueStore::FileRead::Ok) return "the settings file " + why;
            for (const auto& [k, v] : entries) {
                const std::string key = game::QxEncryption::decryptString(k);
                if (key.empty()) return "a key in the settings file does not decipher";
                // An empty value is allowed as it stands; only a value with content that deciphers
                // to nothing counts as damaged.
                if (!v.empty() && game::QxEncryption::decryptString(v).empty())
                    return "the value of \"" + key + "\" in the settings file does not decipher";
            }
            // Taken over only once the entries have all deciphered, so disk_ and seen_ describe
            // the same file.
            disk_ = std::move(entries);
            seen_ = st;
            seenFile_ = exists;
            const int onDisk = completedIn(disk_);
            if (onDisk < diskHighest_)
                return "\"completed\" on disk went down from " + std::to_string(diskHighest_) + " to " +
                       std::to_string(onDisk);
            diskHighest_ = onDisk;
            say("saved completed=" + std::to_string(onDisk));
        }
        // The two must match only when the store has nothing left to write. The loop finds an
        // entry that is missing or different on disk; if there is none and the maps still differ,
        // the file must hold a key too many.
        if (!store->isDirty() && store->entries() != disk_) {
            for (const auto& [k, v] : store->entries()) {
                auto it = disk_.find(k);
                if (it == disk_.end() || it->second != v)
                    return "\"" + game::QxEncryption::decryptString(k) + "\" as written does not read back from disk";
            }
            return "the settings file holds an entry the game does not";
        }
        return "";
    }
    int diskHighest() const { return diskHighest_; }

private:
    std::string file_;
    struct stat seen_ {};
    bool seenFile_ = false;
    std::map<std::string, std::string> disk_;
    int memoryHighest_ = -1, diskHighest_;
};

// An event, the frame it is due and the finger it belongs to. The queue is in order of frame
// because plan() never lets its time go back, and the dispatch loop relies on that by looking only
// at the front.
struct Planned {
    unsigned long frame;
    host::InputEvent event;
    int finger;
};

// Plans the next thing a restless player does, starting at frame `at`; returns the frame after it.
unsigned long plan(Dice& dice, unsigned long at, float width, float height, std::deque<Planned>& out) {
    using Kind = host::InputEvent::Kind;
    auto add = [&](unsigned long frame, Kind kind, int finger = 0, float x = 0, float y = 0, float force = 0) {
        host::InputEvent e;
        e.frame = frame;
        e.kind = kind;
        e.x = x;
        e.y = y;
        if (force > 0) {
            e.force = force;
            e.maxForce = 1;
        }
        out.push_back({frame, e, finger});
    };
    // The place and the pick are drawn before the branches, even for those that use no place. The
    // order and number of draws are part of what a seed means: one draw more or less changes
    // everything that follows in the launch.
    const float x = dice.below(width), y = dice.below(height);
    const unsigned long pick = dice.between(0, 99);
    unsigned long t = at;
    // pick runs from 0 to 99, so the bounds are shares in percent: 0 to 31 is a tap (32%), 32 to
    // 41 a hold (10%), and 74 to 99 plain waiting (26%).
    if (pick < 32) { // a tap
        add(t, Kind::Down, 0, x, y);
        t += dice.between(1, 8);
        add(t, Kind::Up, 0, x, y);
    } else if (pick < 42) { // a hold, sometimes pressed hard
        add(t, Kind::Down, 0, x, y, dice.between(0, 2) == 0 ? dice.below(1) : 0);
        t += dice.between(20, 240);
        add(t, Kind::Up, 0, x, y);
    } else if (pick < 52) { // a drag
        const float toX = dice.below(width), toY = dice.below(height);
        const unsigned long steps = dice.between(3, 30);
        add(t, Kind::Down, 0, x, y);
        for (unsigned long i = 1; i <= steps; ++i) {
            // A straight line in even parts: with 4 steps, the second has f = 0.5 and is halfway,
            // and the last has f = 1 and is at the end point. The finger lifts there one frame
            // later.
            const float f = static_cast<float>(i) / static_cast<float>(steps);
            t += dice.between(1, 2);
            add(t, Kind::Move, 0, x + (toX - x) * f, y + (toY - y) * f);
        }
        add(++t, Kind::Up, 0, toX, toY);
    } else if (pick < 57) { // a second finger while the first is down
        const float x2 = dice.below(width), y2 = dice.below(height);
        add(t, Kind::Down, 0, x, y);
        t += dice.between(0, 5);
        add(t, Kind::Down, 1, x2, y2);
        t += dice.between(1, 10);
        // Either finger may lift first, at its own place; the other follows 0 to 5 frames later.
        const bool secondFirst = dice.between(0, 1) == 0;
        add(t, Kind::Up, secondFirst ? 1 : 0, secondFirst ? x2 : x, secondFirst ? y2 : y);
        t += dice.between(0, 5);
        add(t, Kind::Up, secondFirst ? 0 : 1, secondFirst ? x : x2, secondFirst ? y : y2);
    } else if (pick < 60) { // a touch the system takes away
        add(t, Kind::Down, 0, x, y);
        t += dice.between(1, 30);
        add(t, Kind::Cancel);
    } else if (pick < 64) {
        add(t, Kind::KeyBack);
    } else if (pick < 66) {
        add(t, Kind::KeyMenu);
    } else if (pick < 68) { // away and back
        add(t, Kind::Background);
        t += dice.between(1, 60);
        add(t, Kind::Foreground);
    } else if (pick < 72) { // an arrow: the frame moves over the screen's buttons
        static constexpr Kind kArrows[] = {Kind::KeyLeft, Kind::KeyRight, Kind::KeyUp, Kind::KeyDown};
        add(t, kArrows[dice.between(0, 3)]);
    } else if (pick < 74) { // the tap key: presses the framed button, or taps
        add(t, Kind::KeyTapDown);
        t += dice.between(1, 20);
        add(t, Kind::KeyTapUp);
    } else { // watching the game play on
        t += dice.between(1, 90);
    }
    // At least one frame lies between the last event of this gesture and the next plan: a tap that
    // lifts at frame 14 returns 15 to 20. Gestures therefore do not overlap.
    return t + dice.between(1, 6);
}

// The screens shown now, as "Scene" or "Scene: panel".
void lookAtScreens(std::set<std::string>& screens, std::set<int>& levels) {
    rapidjson::Document doc(rapidjson::kObjectType);
    rapidjson::Value glance;
    game::dumpGame(glance, doc.GetAllocator());
    if (!glance.IsObject() || !glance.HasMember("scene") || !glance["scene"].IsString()) return;
    const std::string scene = glance["scene"].GetString();
    if (scene.empty()) return;
    screens.insert(scene);
    // A missing section, a missing member and a value that is not a boolean all read as false, so
    // a scene without such a panel adds nothing.
    auto flag = [&](const char* section, const char* member) {
        auto s = glance.FindMember(section);
        if (s == glance.MemberEnd() || !s->value.IsObject()) return false;
        auto m = s->value.FindMember(member);
        return m != s->value.MemberEnd() && m->value.IsBool() && m->value.GetBool();
    };
    // Paired with names by index: a panel added here needs its name at the same position there.
    const std::pair<const char*, const char*> panels[] = {
        {"pause", "active"}, {"rate", "shown"}, {"menu", "settingsOpen"}, {"menu", "leaderboardsOpen"}};
    const char* names[] = {"pause bar", "rating level", "settings panel", "leaderboards"};
    for (size_t i = 0; i < std::size(panels); ++i)
        if (flag(panels[i].first, panels[i].second)) screens.insert(scene + ": " + names[i]);
    if (scene == "GameScene") levels.insert(game::GameDirector::getInstance()->getLevelIndex());
}

// GameEnded and PhaseOver lead to another launch. Done ends the run with exit code 0. Broken (a
// rule did not hold) and Failed (the launch could not start, or a signal stopped it) end it with
// 1.
enum class Outcome { Done, GameEnded, PhaseOver, Broken, Failed };

// One launch of the game on c.folder, until the events are spent, the game ends itself, the
// first half of the run is over, or a rule breaks.
Outcome playOneLaunch(const host::Options& given, Carried& c, unsigned long total) {
    host::Options options = given;
    options.dataDir = c.folder;
    // With a given seed of 5, launch 3 runs the game with 7. It depends only on the seed and the
    // launch number, so a replay gets the same values.
    options.seed = given.seed + static_cast<uint64_t>(c.launch - 1);
    // highest is -1 when a folder is first used; afterwards it holds what earlier launches there
    // saw on disk.
    const bool firstOfFolder = c.highest < 0;
    if (c.launch > 1) options.launch = {}; // a later launch starts as a player's would
    if (c.phase == 2 && firstOfFolder) {
        // The folder with progress: a furthest level chosen by the seed.
        Dice pick(given.seed * 31 + 7);
        options.launch = {};
        // The lower bound is 1, so this folder does start with progress; the upper bound is the
        // last level index.
        options.launch.prefs.emplace_back("completed", std::to_string(pick.between(1, game::GameDirector::kLevelCount - 1)));
    }
    bool presetsCompleted = false;
    for (const auto& p : options.launch.prefs) presetsCompleted = presetsCompleted || p.first == "completed";

    // What this start finds on disk: readable, and no lower than what the last launch left.
    const std::string file = (fs::path(c.folder) / "settings.json").string();
    std::map<std::string, std::string> found;
    std::string why;
    if (engine::KeyValueStore::readFile(file, found, why) != engine::KeyValueStore::FileRead::Ok) {
        say("broken at the start of launch " + std::to_string(c.launch) + ": the settings file " + why);
        return Outcome::Broken;
    }
    const int start = completedIn(found);
    say("launch " + std::to_string(c.launch) + " in " + c.folder + ": completed=" + std::to_string(start));
    if (start < c.highest) {
        say("broken at the start of launch " + std::to_string(c.launch) + ": \"completed\" went down from " +
            std::to_string(c.highest) + " to " + std::to_string(start));
        return Outcome::Broken;
    }

    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "vellora: cannot start SDL: %s\n", SDL_GetError());
        return Outcome::Failed;
    }
    auto* director = engine::Director::getInstance();
    auto* store = engine::KeyValueStore::getInstance();
    // Said before the write, while Rules says "saved" after reading the file back. If the program
    // is killed between the two lines, the reader knows that either value may be on disk.
    store->setBeforeWrite([store] { say("saving completed=" + std::to_string(completedIn(store->entries()))); });
    host::Host host(options);
    if (auto launched = host.launch(); launched != host::Host::Launch::Ok) {
        host.shutdown();
        store->setBeforeWrite(nullptr);
        SDL_Quit();
        return Outcome::Failed;
    }
    // A preset may put "completed" below what the file held, so the disk rule then starts from -1
    // and accepts the first value it reads.
    Rules rules(file, presetsCompleted ? -1 : start);

    // The launch number is mixed in so that a later launch does not repeat the gestures of the one
    // before.
    Dice dice(given.seed ^ (0xA5A5A5A5ull * static_cast<uint64_t>(c.launch)));
    std::deque<Planned> queue;
    unsigned long frame = 0, nextPlan = 1;
    // Only a run in its own temporary folders has two phases. events counts across both: with a
    // total of 1000, the first stops at 500 and the second goes on to 1000.
    const unsigned long phaseEnd = c.tempRoot.empty() || c.phase == 2 ? total : total / 2;
    Outcome outcome = Outcome::Done;
    const auto w = static_cast<float>(options.width), h = static_cast<float>(options.height);
    for (;; ++frame) {
        // The queue must empty first, so a gesture under way is finished and no finger stays down.
        // The count can therefore end a little past the limit.
        if (c.events >= phaseEnd && queue.empty()) {
            // In a very short run that excess can reach the total already: with a total of 2 the
            // first phase ends at 1, but one tap makes 2 events, and the run is Done without a
            // second folder.
            outcome = c.events >= total ? Outcome::Done : Outcome::PhaseOver;
            break;
        }
        if (SDL_QuitRequested()) {
            say("stopped by a signal after " + std::to_string(c.events) + " events");
            outcome = Outcome::Failed;
            break;
        }
        if (queue.empty() && c.events < phaseEnd && frame >= nextPlan) nextPlan = plan(dice, frame, w, h, queue);
        for (; !queue.empty() && queue.front().frame <= frame; queue.pop_front()) {
            host.dispatch(queue.front().event, queue.front().finger);
            ++c.events;
        }
        // Read before the step, because the frame itself may change it and the rules need to know
        // whether this frame ran the main loop.
        const bool stepped = director->isAnimating();
        if (stepped)
            director->mainLoop(false);
        else
            director->countIdleFrame();
        ++c.frames;
        // Checked before hasEnded(), so the frame in which the game ends itself is held to the
        // rules too.
        if (std::string broken = rules.check(stepped); !broken.empty()) {
            say("broken at frame " + std::to_string(frame) + " of launch " + std::to_string(c.launch) + " (after " +
                std::to_string(c.events) + " events): " + broken);
            outcome = Outcome::Broken;
            break;
        }
        if (frame % kScreenEvery == 0) lookAtScreens(c.screens, c.levels);
        if (director->hasEnded()) {
            outcome = Outcome::GameEnded;
            break;
        }
    }
    // The least that the next launch in this folder must find on disk.
    c.highest = std::max(c.highest, rules.diskHighest());
    // The hook stays on during shutdown, so a write made there is still announced.
    host.shutdown();
    store->setBeforeWrite(nullptr);
    SDL_Quit();
    return outcome;
}

std::string joined(const std::set<std::string>& names) {
    std::string out;
    for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

} // namespace

int runMonkey(const host::Options& options, char** argv) {
    Carried c;
    // The carried state goes before options.dataDir: argv is the same after each restart, so the
    // options alone would make it look like a first launch.
    if (const char* resume = std::getenv(kResumeVariable); resume && resume[0]) {
        if (!c.load(resume)) {
            std::fprintf(stderr, "vellora: %s is not a monkey run's state\n", kResumeVariable);
            return 2;
        }
        ::unsetenv(kResumeVariable);
    } else if (options.dataDir.empty()) {
        // mkdtemp() writes the folder's real name over the six X's, so the string must be
        // writable.
        std::string root = (fs::temp_directory_path() / "vellora-monkey-XXXXXX").string();
        if (!::mkdtemp(root.data())) {
            std::fprintf(stderr, "vellora: cannot make a folder for the monkey run under %s\n",
                         fs::temp_directory_path().c_str());
            return 1;
        }
        c.tempRoot = root;
        c.folder = (fs::path(root) / "fresh").string();
    } else {
        c.folder = options.dataDir;
    }
    // Nothing dumps the service calls of a monkey run.
    engine::CallLog::instance().setEnabled(false);

    const Outcome outcome = playOneLaunch(options, c, options.monkey);
    if (outcome == Outcome::GameEnded || outcome == Outcome::PhaseOver) {
        if (outcome == Outcome::PhaseOver) {
            c.phase = 2;
            // Marks the new folder as unused: playOneLaunch() then gives it its starting progress
            // and does not hold it to the first folder's value.
            c.highest = -1;
            c.folder = (fs::path(c.tempRoot) / "progress").string();
        }
        // The symbol is weak and its address is null without the leak sanitizer, so it is tested
        // before the call. The check has to come before execv(), which replaces the process and
        // its heap.
        if (&__lsan_do_recoverable_leak_check && __lsan_do_recoverable_leak_check() != 0) {
            say("broken at the end of launch " + std::to_string(c.launch) + ": memory leaked (see above)");
            return 1;
        }
        ++c.launch;
        // A fresh process, as a player starting the game again would have.
        ::setenv(kResumeVariable, c.save().c_str(), 1);
        // execv() drops whatever stdio still holds in its buffers, so all streams are flushed
        // first.
        std::fflush(nullptr);
        ::execv("/proc/self/exe", argv);
        // Reached only when execv() failed, since on success it does not return.
        std::perror("vellora: cannot start the game again");
        return 1;
    }
    if (outcome == Outcome::Failed) return 1;
    if (outcome == Outcome::Broken) {
        say("replay with: vellora --headless --monkey " + std::to_string(options.monkey) + " --seed " +
            std::to_string(options.seed) + (options.dataDir.empty() ? "" : " --data-dir DIR (as it was)"));
        if (!c.tempRoot.empty()) say("the folders are kept in " + c.tempRoot);
        return 1;
    }

    std::string levels;
    for (int l : c.levels) levels += (levels.empty() ? "" : " ") + std::to_string(l);
    say(std::to_string(c.events) + " events over " + std::to_string(c.frames) + " frames, " +
        std::to_string(c.launch) + " launches, seed " + std::to_string(options.seed));
    say("screens visited: " + joined(c.screens));
    say("levels reached: " + (levels.empty() ? std::string("none") : levels) +
        " (furthest unlocked at the end: " + std::to_string(std::max(c.highest, 0)) + ")");
    // Only folders the run made itself are deleted, and only after a run without a broken rule;
    // with a given data folder tempRoot is empty. The error code keeps a failed removal from
    // throwing, and the run still returns 0.
    if (!c.tempRoot.empty()) {
        std::error_code ec;
        fs::remove_all(c.tempRoot, ec);
    }
    return 0;
}

} // namespace desktop
