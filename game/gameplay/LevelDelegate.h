#pragma once
// What a level reports to whoever hosts it (the game scene). Every report does nothing by
// default; reports may repeat within one attempt and the receiver deals with repeats.
namespace game {

class Level;
class Player;

class LevelDelegate {
public:
    virtual ~LevelDelegate() = default;
    // A player left the screen, or (player null) the last one was used up with aims left.
    virtual void playerSwingOutsideScene(Level* level, Player* player) { (void)level; (void)player; }
    virtual void didHitAllTargets(Level* level) { (void)level; }
    virtual void didFinishedLastLevel(Level* level) { (void)level; }
    virtual void didFinishedLastLevelStart(Level* level) { (void)level; }
};

} // namespace game
