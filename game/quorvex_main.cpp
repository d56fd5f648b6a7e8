#include <cstdio>

#include "ApplicationMain.h"
#include "rt/ClassInfo.h"
#include "rt/Startup.h"

int main() {
    // Without the game's Main class there is nothing to play: say so rather than open an empty window.
    if (!rt::findClass("Main")) {
        std::puts("Quorvex is not playable yet: the engine and the game are still being built.");
        std::puts("When it is, this command opens the game's 1280 x 800 window with sound.");
        return 0;
    }
    return rt::runMain([] { ApplicationMain::main(); });
}
