#pragma once
// The player: a small image on a fixed row that follows the mouse horizontally within the screen,
// tells the game scene where it is and makes it lose when a bar touches it.

#include "com/brimlet/Entity.h"

class Cursor : public com::brimlet::Entity {
    BRIM_CLASS(Cursor, com::brimlet::Entity)
public:
    Cursor() = default;
    void construct();

    void update() override;
};
