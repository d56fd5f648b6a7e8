#pragma once
// End-to-end harness: the real program (ApplicationMain → Main → scenes) on the headless backend,
// in a fresh temporary working directory that holds the assets, with scripted mouse and keys and
// the manual clock moved one engine step at a time. Each Game starts from the process's start-up
// state, as the program does, so the tests share one process.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GameScene.h"
#include "Main.h"
#include "TitleScene.h"
#include "com/brimlet/Brim.h"
#include "nme/backend/HeadlessApp.h"
#include "rt/Reflect.h"

namespace gametest {

// A new empty directory with links to the asset folders of QUORVEX_ASSETS (unless `withAssets` is
// false), made the working directory for its lifetime.
class WorkDir {
public:
    explicit WorkDir(bool withAssets = true);
    ~WorkDir();
    WorkDir(const WorkDir&) = delete;
    WorkDir& operator=(const WorkDir&) = delete;
    const std::string& path() const { return _path; }
    std::string file(const std::string& name) const { return _path + "/" + name; }
    // Replaces the link to one of the asset folders with a copy of it, for a test to break.
    void copyAssets(const std::string& folder) const;
    // The high-score file: write it, read it (nullopt when absent).
    void writeScore(const std::string& text) const;
    std::optional<std::string> readScore() const;

private:
    std::string _path;
    std::string _previous;
};

// Trace lines the program printed (they still reach standard output).
class TraceLog {
public:
    TraceLog();
    ~TraceLog();
    std::vector<std::string> lines;
    int count(const std::string& part) const;
};

// The running program: a 1280 x 800 headless window, started through ApplicationMain::main from
// the process's start-up state (the app resets every class's state first). One at a time.
class Game {
public:
    Game();
    ~Game();

    nme::backend::HeadlessApp app{1280, 800, 60, 0};

    Main& engine() const;
    rt::Ref<com::brimlet::Scene> scene() const { return com::brimlet::Brim::get_scene(); }
    rt::Ref<com::brimlet::Scene> pending() const {
        return rt::getStatic(com::brimlet::Brim::staticClass(), "_goto").as<com::brimlet::Scene>();
    }
    rt::Ref<TitleScene> title() const { return rt::dynamicCast<TitleScene>(scene()); }
    rt::Ref<GameScene> run() const { return rt::dynamicCast<GameScene>(scene()); }

    // Moves the clock until the engine has run `n` more steps (each followed by its render).
    void step(int n = 1);
    // Steps until `done` holds after a step, at most `limit` steps; the number of steps taken,
    // or -1 when it never held.
    int stepUntil(const std::function<bool()>& done, int limit);

    // Mouse and keys, in stage pixels; delivered before the next step.
    void mouseTo(double stageX, double stageY = 300);
    void mouseDown();
    void mouseUp();
    void keyDown(int code) { app.keyDown(code); }
    void keyUp(int code) { app.keyUp(code); }

    // From the title screen: a click, and the steps until the run has begun.
    void startRun();

    // Writes the stage as a window shows it to $QUORVEX_FRAMES_DIR/<name>.png when that is set.
    void saveFrame(const std::string& name);

private:
    double _mouseX = 640, _mouseY = 300;
};

// The engine's generator, replayed: the values it gives after `seed`.
class ParkMiller {
public:
    explicit ParkMiller(int seed) : _seed(seed) {}
    double next();
    int seed() const { return _seed; }

private:
    int _seed;
};

}  // namespace gametest
