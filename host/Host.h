#pragma once
// What both ways of running share: finding the resources, opening the settings store,
// installing the desktop services, launching the game, and handing it input.
#include <memory>
#include <string>

#include "host/AttemptRecorder.h"
#include "host/GamesClient.h"
#include "host/InputScript.h"
#include "host/Options.h"
#include "host/ScreenShape.h"
#include "engine/core/Application.h"
#include "engine/core/FolderLock.h"

namespace host {

// The Resources folder: $VELLORA_RESOURCES, <exe dir>/Resources (the build tree) or the
// installed share/vellora/Resources beside <exe dir>; "" when none exists, with the places
// looked in listed in lookedIn.
std::string findResourceRoot(std::string* lookedIn = nullptr);

class Host {
public:
    explicit Host(const Options& options) : options_(options) {}
    enum class Launch { Ok, Failed, BadOptions };
    // Seeds the random engine, sizes the frame (the screen's, or the nearest proven shape
    // within it: see ScreenShape.h), opens the store and the services, and launches the game. BadOptions when the game refused a launch option (--pref, --level).
    // When another copy of the game holds the data folder, or no lock on it can be had, a
    // headless run goes on without saving anything; a window refuses to start (Failed),
    // saying so.
    Launch launch();
    // Takes the data folder's lock, as launch() does when it has not been taken yet; a window
    // takes it before it opens, so a second copy refuses before it shows anything.
    Launch lockDataDir();
    // A window's start found the data folder held by another copy. After
    // sayTakenFolderMyself() it says nothing of it: the desktop's window first asks that copy
    // to come to the front.
    bool folderTaken() const { return taken_; }
    void sayTakenFolderMyself() { quietWhenTaken_ = true; }
    // The exit status for a launch that did not succeed.
    static int exitStatus(Launch l) { return l == Launch::Ok ? 0 : l == Launch::BadOptions ? 2 : 1; }
    // Flushes the store and the services and lets them go, then the data folder's lock.
    // Returns what could not be saved, for one line ("" when everything is on disk): also
    // a store that could not be read at the start (it saved nothing), and, when this run may
    // not save at all, the progress it made.
    std::string shutdown();
    // This run holds the data folder and may write in it (false for a second copy, or
    // when the folder cannot be locked).
    bool saving() const { return saving_ && lock_.held(); }

    // Hands one input event to the game; the finger is 0 for the mouse and scripts. Its point
    // is on the screen (top left origin), bars included.
    void dispatch(const InputEvent& e, int finger = 0);
    // After every frame the run steps (drawn, dropped or idle in the background): the attempt
    // being played is followed, and progress heard from the games server reaches the game.
    void afterFrame();
    bool inBackground() const { return background_; }

private:
    const Options& options_;
    ScreenShape shape_ = screenShapeFor(options_.width, options_.height);
    engine::FolderLock lock_;
    bool lockTaken_ = false;
    std::unique_ptr<engine::Application> app_;
    bool background_ = false;
    bool saving_ = false;
    bool taken_ = false, quietWhenTaken_ = false;
    std::string whyNotSaving_; // why this run may not save, for the line that says it lost progress
    int progressAtLaunch_ = -1;
    void startGamesServer(const std::string& dataDir, bool saving);
    void takeRemoteProgress();
    AttemptRecorder recorder_;
    std::unique_ptr<GamesClient> client_; // with a games server only
};

} // namespace host
