#include <cstdio>

int main() {
    std::puts("Quorvex is not playable yet: the engine and the game are still being built.");
    std::puts("When it is, this command opens the game's 1280 x 800 window with sound.");
    return 0;
}
