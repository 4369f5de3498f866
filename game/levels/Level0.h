#pragma once
// Every ordinary level: a plain level that builds itself from the recipe of its id.
#include "engine/base/Ref.h"
#include "game/gameplay/Level.h"

namespace game {

class Level0 : public Level {
public:
    static engine::Ref<Level0> create();
    std::string getClassName() const override { return "Level0"; }

    // The base set-up: background, stage frame, gesture and loop.
    void configure() override;
    // The base set-up, then the paths, players, aims and animations of level id. Ids with a
    // class of their own (and unknown ids) get the base set-up only.
    virtual void configure(int id);

protected:
    Level0() = default;
    bool init() override;
};

} // namespace game
