#pragma once
// The owner of progress and of every change of screen: the play order, the current level,
// unlocking, building levels by id, opening levels and the main menu, the pause bar's level
// swaps, the sound states, preloading, and the games service's listener.
#include <string>
#include <vector>

#include "engine/base/Ref.h"
#include "game/frame/SoundState.h"
#include "services/GamesService.h"

namespace game {

class VellLayer;
class GameScene;
class Level;

class GameDirector : public engine::RefCounted, public services::GamesServiceListener {
public:
    static engine::Ref<GameDirector> getInstance();
    // Drops the singleton (tests): the next getInstance() builds a new one from the store.
    static void resetInstance();

    static constexpr int kLevelCount = 68;
    static const char* const kMusicFirst;  // "minamb_v3.3.mp3"
    static const char* const kMusicSecond; // "Vellora_Level_Pack2.mp3"

    // ---- progress ----
    int getLevelCompleted();
    int getLevelSelected();
    void setLevelSelected(int index);
    int getLevelIndex() const { return levelIndex_; }
    // The id at the current index, or -1 outside the play order.
    int getLevelId() const;
    std::vector<int> getLevels() const { return levels_; }
    bool levelAvailable(int index) const;
    // "completed" only grows.
    void unlockNextLevel();
    void unlockAndLoadNextLevel();
    bool nextLevelUnlocked(int ignored = 0);

    // ---- scenes ----
    void startLoading();
    void loadMenu();
    void loadLevel(int index);
    void restartLevel();
    void loadNextLevel();
    void switchPauseNextLevel();
    void switchPausePreviousLevel();
    // A configured level for the id, its delegate the current game scene; the caller adds it.
    engine::Ref<Level> getLevelById(int id);
    void onRateButtonPress();

    VellLayer* getMenuLayer() const { return menuLayer_; }
    GameScene* getGameScene() const { return gameScene_; }

    // ---- sound ----
    void preloadSounds();
    // The same at launch, in turn: the music at once (it is only opened), the effects decoded
    // one a frame from the second frame on, so that the first frame does not wait for them.
    void preloadSoundsAfterFirstFrame();
    void refreshSoundState();
    void setSoundState(int state);
    int getSoundState();
    void playSound(const std::string& name);
    void preloadAssets();

    // ---- games service ----
    void onConnectionStatusChanged(int status) override;
    void onScoreSubmitted(const std::string& leaderboard, long score, bool success) override;
    void onIncrementalAchievementStep(const std::string& achievement, int steps, bool success) override;

private:
    GameDirector();
    void switchPauseLevel(int target);

    // Not owned: the scene graph owns both.
    VellLayer* menuLayer_ = nullptr;
    GameScene* gameScene_ = nullptr;
    std::vector<int> levels_;
    int levelIndex_ = 0;
};

} // namespace game
