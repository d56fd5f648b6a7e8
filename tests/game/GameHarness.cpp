/*
 * Implements the end-to-end harness. WorkDir creates a temporary directory, links in the asset
 * folders and makes it the working directory; its destructor switches back and deletes it.
 * TraceLog swaps in a trace function that records each line and still prints it, until it is
 * destroyed. Game runs the program's entry on the headless app and advances the manual clock until
 * the engine's update time moves. Mouse positions are kept in stage pixels and mapped to window
 * pixels through the viewport on every delivery.
 */
#include "GameHarness.h"

#include <stdlib.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "ApplicationMain.h"
#include "com/brimlet/Brim.h"
#include "rt/Numbers.h"
#include "rt/Trace.h"

namespace fs = std::filesystem;

namespace gametest {

WorkDir::WorkDir(bool withAssets) {
    _previous = fs::current_path().string();
    std::string tmpl = (fs::temp_directory_path() / "quorvex-game-XXXXXX").string();
    // mkdtemp fills in the XXXXXX in place, so tmpl then names the created directory.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    _path = tmpl;
    const char* assets = std::getenv("QUORVEX_ASSETS");
    if (!assets) throw std::runtime_error("QUORVEX_ASSETS is not set");
    // The asset folders only: a high-score file left there by a game must not leak in.
    if (withAssets)
        for (const char* folder : {"gfx", "sfx", "font"})
            fs::create_directory_symlink(fs::path(assets) / folder, fs::path(_path) / folder);
    fs::current_path(_path);
}

WorkDir::~WorkDir() {
    std::error_code ec;
    fs::current_path(_previous, ec);
    // Owner permissions are restored first so a test that made the folder read-only cannot block
    // remove_all. The error_code forms keep the destructor from throwing.
    fs::permissions(_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(_path, ec);
}

void WorkDir::copyAssets(const std::string& folder) const {
    const fs::path link = fs::path(_path) / folder;
    // The folder must still be a link made by the constructor, otherwise read_symlink throws.
    const fs::path source = fs::read_symlink(link);
    fs::remove(link);
    fs::copy(source, link, fs::copy_options::recursive);
}

void WorkDir::writeScore(const std::string& text) const {
    std::ofstream(file("highscore.txt"), std::ios::binary) << text;
}

std::optional<std::string> WorkDir::readScore() const {
    std::ifstream in(file("highscore.txt"), std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TraceLog::TraceLog() {
    rt::setTraceFunction([this](const rt::Dynamic& value, const rt::PosInfo& pos) {
        lines.push_back(value.toString());
        rt::defaultTrace(value, pos);
    });
}

TraceLog::~TraceLog() { rt::setTraceFunction({}); }

int TraceLog::count(const std::string& part) const {
    int n = 0;
    // Counts matching lines, not occurrences: a line holding `part` twice adds one.
    for (const auto& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

Game::Game() {
    // The program's own entry, as quorvex_main runs it.
    ApplicationMain::main();
}

Game::~Game() = default;

Main& Game::engine() const { return *rt::dynamicCast<Main>(com::brimlet::Brim::engine); }

void Game::step(int n) {
    for (int i = 0; i < n; ++i) {
        // The engine's start time of its last update, by name: it moves with every step.
        auto updateTime = [] { return rt::getField(com::brimlet::Brim::engine, "_updateTime").asFloat(); };
        const double before = updateTime();
        // One millisecond at a time: the 4 ms timer runs at most one 16.7 ms step per firing.
        for (int ms = 0; ms < 100 && updateTime() == before; ++ms) app.advance(1);
        // After 100 ms with no new update time, the engine is treated as stalled.
        if (updateTime() == before) throw std::runtime_error("the engine ran no step");
    }
}

int Game::stepUntil(const std::function<bool()>& done, int limit) {
    // i starts at 1 so the returned value is the number of steps taken.
    for (int i = 1; i <= limit; ++i) {
        step();
        if (done()) return i;
    }
    return -1;
}

void Game::mouseTo(double stageX, double stageY) {
    _mouseX = stageX;
    _mouseY = stageY;
    double scale = 1, ox = 0, oy = 0;
    // For example, with scale 2 and offset (10, 0), stage (640, 300) goes to window (1290, 600).
    app.platform().viewport(scale, ox, oy);
    app.mouseMove(ox + stageX * scale, oy + stageY * scale);
}

void Game::mouseDown() {
    double scale = 1, ox = 0, oy = 0;
    app.platform().viewport(scale, ox, oy);
    app.mouseDown(ox + _mouseX * scale, oy + _mouseY * scale);
}

void Game::mouseUp() {
    double scale = 1, ox = 0, oy = 0;
    app.platform().viewport(scale, ox, oy);
    app.mouseUp(ox + _mouseX * scale, oy + _mouseY * scale);
}

void Game::startRun() {
    if (!title()) step();  // the first step makes the title screen current
    mouseDown();
    mouseUp();
    step(2);  // the release is seen, then the run begins
    if (!run()) throw std::runtime_error("no run began after a click");
}

void Game::saveFrame(const std::string& name) {
    const char* dir = std::getenv("QUORVEX_FRAMES_DIR");
    if (!dir) return;
    fs::create_directories(dir);
    app.writeFramePNG((fs::path(dir) / (name + ".png")).string());
}

double ParkMiller::next() {
    // The product is formed in double so it cannot overflow int. For example, seed 1 becomes
    // 16807, and next returns 16807 / 2147483646.
    _seed = rt::toInt(std::fmod(_seed * 16807.0, 2147483646.0));
    return _seed / 2147483646.0;
}

}  // namespace gametest
