#include "GameAssets.h"

namespace {

// Every id is its own path.
nme::installer::Assets::Entry listed(const char* id, const char* kind) { return {id, id, kind}; }

}  // namespace

const std::vector<nme::installer::Assets::Entry>& gameAssets() {
    static const std::vector<nme::installer::Assets::Entry> table = {
        listed("gfx/debug/console_debug.png", "image"),
        listed("gfx/debug/console_logo.png", "image"),
        listed("gfx/debug/console_output.png", "image"),
        listed("gfx/debug/console_pause.png", "image"),
        listed("gfx/debug/console_play.png", "image"),
        listed("gfx/debug/console_step.png", "image"),
        listed("gfx/preloader/brimlet.png", "image"),
        listed("font/04B_03__.ttf", "font"),
        listed("gfx/Background.png", "image"),
        listed("gfx/Cursor.png", "image"),
        listed("gfx/Doom.png", "image"),
        listed("sfx/dead.wav", "sound"),
        listed("sfx/Trance.wav", "sound"),
    };
    return table;
}
