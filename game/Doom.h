#pragma once
// A falling bar: spawned just above the screen, at a given x or aimed at the player's cursor, it
// falls at the speed the game scene gives it and goes back to its class's pool below the screen.

#include <string>

#include "com/brimlet/Entity.h"

class Doom : public com::brimlet::Entity {
    BRIM_CLASS(Doom, com::brimlet::Entity)
public:
    Doom() = default;
    void construct();

    double speed = 300;
    double defaultY = 0;
    double defaultX = 0;
    rt::Dynamic direction;

    void update() override;
    // Places the bar for a new fall; a reused bar keeps its old speed until the scene sets it.
    virtual rt::Ref<Doom> init(double startX);
};
