// Quorvex with the debug console enabled, for looking at the console in a window; the game itself
// never enables it. Like the game, it finds its assets beside itself when the working directory
// does not hold them:
//
//   build/game/quorvex_console_demo
//
// ` (the toggle key) pauses and resumes; the buttons at the top step, play or pause the engine
// and switch between the debug and the output view. Escape on the title screen, or closing the
// window, ends it.
//
// With "--report" it also prints, at the first frame after each change (for the display tests):
//   console enabled                the console is on screen
//   step button <x> <y>            the centre of the step button, in stage pixels, when it moves
//   console paused | running       the console's state
//   seed <n>                       the engine's random seed, which every step of the title advances

#include <cstdio>
#include <cstring>
#include <string>

#include "ApplicationMain.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/debug/Console.h"
#include "nme/display/Bitmap.h"
#include "nme/display/Sprite.h"
#include "nme/events/Event.h"
#include "rt/Reflect.h"
#include "rt/Startup.h"

using com::brimlet::Brim;

namespace {

// Enables the console once the engine is on the stage, and reports what --report asks for.
class Watcher {
public:
    explicit Watcher(bool report) : _report(report) {}

    void onFrame() {
        if (!Brim::engine || !Brim::stage) return;
        auto console = Brim::get_console();
        if (!_enabled) {
            console->enable();
            _enabled = rt::getField(console, "_enabled").asBool();
            if (!_enabled) return;
            say("console enabled");
        }
        // The bar follows the window's width, so its place is said again when it moves.
        if (auto step = rt::getField(console, "_butStep").as<nme::display::Bitmap>()) {
            auto bar = rt::getField(console, "_butRead").as<nme::display::Sprite>();
            char line[64];
            std::snprintf(line, sizeof line, "step button %.0f %.0f", (bar ? bar->get_x() : 0) + step->get_x() + 8,
                          (bar ? bar->get_y() : 0) + step->get_y() + 8);
            if (line != _stepSaid) say(_stepSaid = line);
        }
        // The generator's current seed, read by name as the engine keeps it to itself. Said before
        // the state, so a reader that sees "console paused" has every seed of the steps before it.
        const int seed = rt::getStatic(Brim::staticClass(), "_seed").asInt();
        if (seed != _seed) {
            _seed = seed;
            say("seed " + std::to_string(_seed));
        }
        const bool paused = console->get_paused();
        if (paused != _paused || !_stateSaid) {
            say(paused ? "console paused" : "console running");
            _paused = paused;
            _stateSaid = true;
        }
    }

private:
    void say(const std::string& line) const {
        if (!_report) return;
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    bool _report;
    bool _enabled = false;
    bool _paused = false;
    bool _stateSaid = false;
    int _seed = -1;
    std::string _stepSaid;
};

}  // namespace

int main(int argc, char** argv) {
    bool report = false;
    for (int i = 1; i < argc; ++i) report = report || std::strcmp(argv[i], "--report") == 0;
    Watcher watcher(report);
    rt::Ref<nme::display::Sprite> listener;
    return rt::runMain([&] {
        // Frame events reach display objects whether or not they are on the stage.
        listener = rt::make<nme::display::Sprite>();
        listener->addEventListener(nme::events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
                                       watcher.onFrame();
                                       return rt::Dynamic();
                                   }));
        ApplicationMain::main();
    });
}
