#pragma once
// What the solver reads of the running game after each frame: whether the attempt failed,
// whether the level was completed, and how many shots are still in flight.
#include <cstddef>

namespace game {
class Level;
}

namespace solver {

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
    // Nothing left to strike and no player left: what plays now is the level's finale.
    bool cleared() const;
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

} // namespace solver
