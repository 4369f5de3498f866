#pragma once
// The application: the launch sequence, the trips to the background and back, and the
// daily reminder.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Application.h"

namespace game {

class Game : public engine::Application {
public:
    // How the first screen is chosen: the loading scene (as the player sees it), or a
    // level or the main menu at once (support and test runs).
    struct Start {
        int level = -1;
        bool menu = false;
        // Preferences the run set on purpose: the launch's bookkeeping leaves them as they are.
        std::set<std::string> pinned;
    };

    Game() = default;
    explicit Game(Start start) : start_(std::move(start)) {}

    engine::SurfaceAttributes surfaceAttributes() const override;
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;

    // The argument is ignored. Cancels the reminder and, until the last levels, sets a new
    // one due in a day.
    static void push_notifications_reset(int);

    static const std::vector<std::string>& reminderTexts();

private:
    Start start_;
};

} // namespace game
