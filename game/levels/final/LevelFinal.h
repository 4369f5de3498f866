#pragma once
// The padlock (id 35): a key's dot, a round lock with a dot of its own and two targets
// gliding up and down. When the key's target falls, the key turns and sinks into the lock
// and the shackle swings open, while play goes on with the targets left.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

class LevelFinal : public Level {
public:
    static engine::Ref<LevelFinal> create();
    std::string getClassName() const override { return "LevelFinal"; }

    static constexpr float kOpenTime = 5.0f; // seconds the lock takes to open

    void configure() override;
    void didHitTarget(Aim* aim, Player* player) override;

    Aim* getKeyAim() const { return keyAim_; }
    Path* getShackle() const { return shackle_; }
    Path* getShackleEnd() const { return shackleEnd_; }
    Path* getLockBottom() const { return lockBottom_; }
    Path* getKey() const { return key_; }
    Player* getKeyPlayer() const { return keyPlayer_; }

protected:
    LevelFinal() = default;
    bool init() override;

private:
    Path* addShape(const char* name, engine::Node* parent, int z = 0);
    Player* addRider(Path* path, float rotation, bool active);
    void openLock();

    // Owned by the scene graph and registered in the level's lists.
    Aim* keyAim_ = nullptr;
    Path* shackle_ = nullptr;
    Path* shackleEnd_ = nullptr;
    Path* lockBottom_ = nullptr;
    Path* key_ = nullptr;
    Player* keyPlayer_ = nullptr;
};

} // namespace game
