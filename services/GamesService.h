#pragma once
// The games service: sign-in, a leaderboard, incremental achievements. The desktop one
// signs in at once (reporting connected) and keeps scores and achievement steps in
// games.json in the data folder. Every call is noted in the CallLog. Listener calls are
// made synchronously, from inside the call that causes them.
#include <map>
#include <memory>
#include <string>

namespace services {

class GamesServiceListener {
public:
    virtual ~GamesServiceListener() = default;
    virtual void onConnectionStatusChanged(int status) = 0; // kConnected on success
    virtual void onScoreSubmitted(const std::string& leaderboard, long score, bool success) = 0;
    virtual void onIncrementalAchievementStep(const std::string& achievement, int steps, bool success) = 0;
};

class GamesService {
public:
    static constexpr int kConnected = 1000; // the service's own "connected" code
    static constexpr int kDisconnected = 0;
    virtual ~GamesService() = default;
    virtual void init() = 0;
    virtual void setListener(GamesServiceListener* l) = 0;
    virtual void signIn() = 0;
    virtual bool isSignedIn() const = 0;
    virtual void submitScore(const std::string& leaderboard, long score) = 0;
    virtual void setAchievementSteps(const std::string& achievement, int steps) = 0;
    virtual void showAllLeaderboards() = 0;
    // What the local service keeps (the desktop leaderboards panel reads it).
    virtual long bestScore(const std::string& leaderboard) const = 0;
    virtual int achievementSteps(const std::string& achievement) const = 0;
    // Saves what a failed save left unsaved; returns what is still not on disk, in a few
    // words for a log line ("" when everything is).
    virtual std::string flush() { return ""; }

    static GamesService* get();
    static void install(std::unique_ptr<GamesService> s);
};

// filePath "" keeps everything in memory (the default before install; tests). The local
// service keeps scores and steps whether or not it is signed in. Without saving (another copy
// of the game owns the folder) the file is read and never written or moved.
std::unique_ptr<GamesService> makeLocalGamesService(const std::string& filePath, bool saving = true);

} // namespace services
