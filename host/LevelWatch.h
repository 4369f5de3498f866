#pragma once
// What the solver and the games server read of the running game after each frame: whether
// the attempt failed, whether the level was completed, and how many shots are still in flight.
#include <cstddef>
#include <vector>

#include "engine/base/Ref.h"
#include "game/gameplay/Aim.h"

namespace game {
class Level;
}

namespace host {

class LevelWatch {
public:
    // Call once the level is open, before its first frame.
    void start();
    // Reads the frame's new service calls; call after every frame and after every input.
    void poll();

    bool failed() const { return failed_; }
    bool completed() const { return completed_; }
    // Players of the level in flight (struck and lost ones are no longer the level's).
    int flying() const;
    // Whether a tap now would launch a player: one is armed, standing and able to strike. A
    // level launches only such players, so a tap without one launches nothing.
    bool launchable() const;
    // Nothing left to strike and no player left: what plays now is the level's finale.
    bool cleared() const;
    // The targets standing now, held so that they can be told apart from any made later.
    std::vector<engine::Ref<game::Aim>> targets() const;
    // Whether one of these targets has been struck (is no longer the level's).
    bool struckAny(const std::vector<engine::Ref<game::Aim>>& targets) const;
    // A change of players or targets, to tell whether an input did anything.
    std::size_t shape() const;
    // Whether the level has shown a target in any frame this copy has run: a level without
    // one is not built yet, however long it is searched.
    bool sawTargets() const { return sawTargets_; }

private:
    game::Level* level_ = nullptr; // the level the attempt started on (owned by its scene)
    int completedAtStart_ = 0;
    std::size_t seen_ = 0; // call log records read so far
    unsigned polls_ = 0;
    bool failed_ = false;
    bool completed_ = false;
    bool sawTargets_ = false;
};

} // namespace host
