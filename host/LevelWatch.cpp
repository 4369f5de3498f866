/*
 * Judges one attempt at a level by what the game logs to its services, by the stored count of
 * completed levels and by which level is current. start() takes the baselines; poll() then moves a
 * cursor over the call log and updates the flags. The queries read the live level afresh, and
 * first check that it is still the one start() saw.
 */
#include "host/LevelWatch.h"

#include <algorithm>

#include "engine/core/CallLog.h"
#include "game/frame/GameDirector.h"
#include "game/gameplay/Level.h"

namespace host {

void LevelWatch::start() {
    level_ = game::Level::getCurrent();
    completedAtStart_ = game::GameDirector::getInstance()->getLevelCompleted();
    // Records logged before this point, such as those of opening the level, are skipped and cannot
    // decide the attempt.
    seen_ = engine::CallLog::instance().records().size();
    failed_ = completed_ = false;
    sawTargets_ = level_ && !level_->getAims().empty();
}

void LevelWatch::poll() {
    const auto& records = engine::CallLog::instance().records();
    bool unlocked = false;
    for (; seen_ < records.size(); ++seen_) {
        const engine::CallRecord& r = records[seen_];
        if (r.service != "analytics" && r.service != "games") continue;
        unlocked = true;
        if (r.call == "logEvent" && r.args.size() > 1 && r.args[1].text == "LEVEL_FAILED") failed_ = true;
        if (r.call == "logEvent" && r.args.size() > 1 && r.args[1].text == "LEVEL_COMPLETED") completed_ = true;
    }
    // "completed" is read when a service hears of something, and now and then for finales
    // that unlock quietly: the store is enciphered and costly to read every frame.
    if ((unlocked || ++polls_ % 30 == 0) && !completed_)
        completed_ = game::GameDirector::getInstance()->getLevelCompleted() > completedAtStart_;
    // Another level in the scene without a completion: the attempt restarted.
    if (!completed_ && game::Level::getCurrent() != level_) failed_ = true;
    // Completion outranks failure, whether the failure was noted in this poll or an earlier one.
    if (completed_) failed_ = false;
    if (!sawTargets_ && level_ && game::Level::getCurrent() == level_) sawTargets_ = !level_->getAims().empty();
}

int LevelWatch::flying() const {
    game::Level* level = game::Level::getCurrent();
    if (!level || level != level_) return 0;
    int n = 0;
    for (const auto& p : level->getPlayers()) n += p->getSwing() ? 1 : 0;
    return n;
}

std::vector<engine::Ref<game::Aim>> LevelWatch::targets() const {
    game::Level* level = game::Level::getCurrent();
    if (!level || level != level_) return {};
    return level->getAims();
}

// Compares by pointer. With another level current, targets() is empty, so a single target in
// before is enough for true; an empty before gives false.
bool LevelWatch::struckAny(const std::vector<engine::Ref<game::Aim>>& before) const {
    const auto now = targets();
    for (const auto& aim : before)
        if (std::none_of(now.begin(), now.end(), [&](const engine::Ref<game::Aim>& a) { return a.get() == aim.get(); }))
            return true;
    return false;
}

bool LevelWatch::launchable() const {
    game::Level* level = game::Level::getCurrent();
    if (!level || level != level_) return false;
    for (const auto& p : level->getPlayers())
        if (p->canLaunch()) return true;
    return false;
}

bool LevelWatch::cleared() const {
    game::Level* level = game::Level::getCurrent();
    return level && level == level_ && level->getAims().empty() && level->getPlayers().empty();
}

std::size_t LevelWatch::shape() const {
    game::Level* level = game::Level::getCurrent();
    if (!level || level != level_) return 0;
    // 2 players and 5 targets give 2005. Different counts give different sums while there are
    // fewer than 1000 targets.
    return level->getPlayers().size() * 1000 + level->getAims().size();
}

} // namespace host
