#pragma once
// The clock (id 3): a spinning dial carries the only armed dot. The first strike stops the
// dial and sets two hands turning, each with a dot at its tip that the next tap launches.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

class LevelClock : public Level {
public:
    static engine::Ref<LevelClock> create();
    std::string getClassName() const override { return "LevelClock"; }

    static constexpr float kDialTurn = 10.0f;     // seconds for one turn of the dial
    static constexpr float kFastHandTurn = 5.05f; // seconds for one turn of the first hand
    static constexpr float kSlowHandTurn = 13.5f;

    void configure() override;
    void didHitTarget(Aim* aim, Player* player) override;

    bool getHandsStarted() const { return handsStarted_; }
    Path* getDial() const { return dial_; }
    Path* getFastHand() const { return fastHand_; }
    Path* getSlowHand() const { return slowHand_; }

protected:
    LevelClock() = default;
    bool init() override;

private:
    Path* addHand();

    bool handsStarted_ = false;
    // Owned by the scene graph and registered in the paths list.
    Path* fastHand_ = nullptr;
    Path* slowHand_ = nullptr;
    Path* dial_ = nullptr;
};

} // namespace game
