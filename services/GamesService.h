#pragma once
// The games service: sign-in, a leaderboard, incremental achievements. The desktop one
// signs in at once (reporting connected) and keeps scores and achievement steps in
// games.json in the data folder. Every call is noted in the CallLog. Listener calls are
// made synchronously, from inside the call that causes them.
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace services {

// What a games server shows beyond the local scores: the board of every player and the
// account of this one. The local service has neither; a server's answers come in over
// frames, so each is a state the screens read again as they draw.
struct BoardRow {
    long rank = 0;
    std::string name; // "" for a player who chose none
    long completed = 0;
    bool me = false;
    bool operator==(const BoardRow&) const = default;
};
struct OnlineBoard {
    enum class State { None, Waiting, Offline, Failed, Ready };
    State state = State::None;
    std::vector<BoardRow> top; // the first hundred at most, best first
    long rank = 0, players = 0; // this player's rank of all players (0 before an answer)
    std::vector<BoardRow> around; // this player and a few above and below
    bool operator==(const OnlineBoard&) const = default;
};
struct OnlineAccount {
    // The outcome of the player's last request, for the settings to say in words.
    enum class Outcome {
        None,
        Working,      // sent, not answered yet
        NameSet,
        NameTaken,
        NameRefused,  // not a name the server takes (too long, control characters, ...)
        CodeShown,    // linkCode holds a code for another device
        Joined,       // this device plays on the code's account now
        CodeUnknown,  // the code is unknown, used or expired
        Deleted,
        Offline,      // the server did not answer
        TooMany,      // the server asks to wait
        Failed,       // any other refusal
    };
    bool signedIn = false;
    std::string name;      // as the server has it ("" none yet)
    std::string linkCode;  // the last code asked for, while it is valid
    Outcome outcome = Outcome::None;
};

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
    // A games server's board and account; the local service has none (hasServer false, and
    // the requests do nothing). Requests never wait: their answers show in board() and
    // account() in a later frame.
    virtual bool hasServer() const { return false; }
    virtual void refreshBoard() {}
    virtual OnlineBoard board() const { return {}; }
    virtual OnlineAccount account() const { return {}; }
    virtual void setDisplayName(const std::string& name) { (void)name; }
    virtual void newLinkCode() {}
    virtual void joinWithLinkCode(const std::string& code) { (void)code; }
    virtual void deleteAccount() {}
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
