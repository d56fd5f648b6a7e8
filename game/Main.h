#pragma once
// The game's engine: a fixed 60-step loop over a logical screen as large as the stage, the system
// pointer hidden (the game draws its own) and the title screen first.

#include "com/brimlet/Engine.h"

class Main : public com::brimlet::Engine {
    BRIM_CLASS(Main, com::brimlet::Engine)
public:
    Main() = default;
    void construct();

    // Started by name from the window's creation callback.
    static void main();
};
