/*
 * Runs the game loop for the engine sprite and ties it to the platform stage and the Brim globals.
 * construct checks the frame rate, fills the Brim globals, resets the loop settings and waits for
 * the sprite to reach the stage. onStage then picks the loop: when fixed, a repeating timer drives
 * onTimer; otherwise the frame event drives onEnterFrame. Both loops call update, which applies
 * scene list changes, any pending scene switch through checkScene and the tweeners. They then call
 * render, which draws the scene and keeps a ten-frame average for Brim.frameRate. The reflection
 * table exposes the fields and methods by name and checks writes to the loop settings.
 */
#include "com/brimlet/Engine.h"

#include <cmath>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/utils/Draw.h"
#include "com/brimlet/utils/Input.h"
#include "nme/Lib.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/utils/Timer.h"
#include "rt/Numbers.h"

namespace com::brimlet {

using nme::Lib;
using nme::events::Event;
using utils::Input;

namespace {
// Shared by the reflected setters and onStage, so a bad value fails both when written by name and
// when left behind by a subclass's init.
void checkTickRate(int v) {
    if (v < 1) throw rt::Error("Engine tickRate must be at least 1, not " + std::to_string(v));
}
void checkMaxFrameSkip(int v) {
    if (v < 0) throw rt::Error("Engine maxFrameSkip must be at least 0, not " + std::to_string(v));
}
// The accumulator and its clock reading: NaN would stop the loop for good.
auto finite(const char* name) {
    // Builds a write check that throws on NaN or infinity and names the field in its message.
    return [name](Engine&, const double& v) {
        if (!std::isfinite(v)) throw rt::Error(std::string("Engine.") + name + " must be a finite number, not " + rt::floatToString(v));
    };
}
}  // namespace

// The constructor defaults are width 0, height 0, 60 frames a second and a variable step.
BRIM_REFLECT(Engine, "com.brimlet.Engine") {
    r.field("_frameList", &Engine::_frameList, rt::readOnly)
        .field("_frameListSum", &Engine::_frameListSum, rt::readOnly)
        .field("_frameLast", &Engine::_frameLast)
        .field("_systemTime", &Engine::_systemTime)
        .field("_gameTime", &Engine::_gameTime)
        .field("_renderTime", &Engine::_renderTime)
        .field("_updateTime", &Engine::_updateTime)
        .field("_prev", &Engine::_prev)
        .field("_skip", &Engine::_skip, rt::readOnly)
        .field("_rate", &Engine::_rate, rt::readOnly)
        .field("_timer", &Engine::_timer, rt::readOnly)
        .field("_last", &Engine::_last, rt::checked(finite("_last")))
        .field("_time", &Engine::_time)
        .field("_delta", &Engine::_delta, rt::checked(finite("_delta")))
        .field("tickRate", &Engine::tickRate, rt::checked([](Engine&, const int& v) { checkTickRate(v); }))
        .field("maxFrameSkip", &Engine::maxFrameSkip,
               rt::checked([](Engine&, const int& v) { checkMaxFrameSkip(v); }))
        .field("maxElapsed", &Engine::maxElapsed, rt::checked([](Engine&, const double& v) {
                   // 0, below or NaN would freeze or reverse every step of the variable-step loop.
                   if (!(std::isfinite(v) && v > 0))
                       throw rt::Error("Engine.maxElapsed must be a finite number above 0, not " + rt::floatToString(v));
               }))
        .field("paused", &Engine::paused)
        .method("checkScene", &Engine::checkScene)
        .method("onTimer", &Engine::onTimer)
        .method("onEnterFrame", &Engine::onEnterFrame)
        .method("onStage", &Engine::onStage)
        .method("resize", &Engine::resize)
        .method("setStageProperties", &Engine::setStageProperties)
        .method("render", &Engine::render)
        .method("update", &Engine::update)
        .method("focusLost", &Engine::focusLost)
        .method("focusGained", &Engine::focusGained)
        .method("init", &Engine::init)
        .constructor<int, int, double, bool>({0, 0, 60.0, false});
}

Engine::~Engine() {
    // The timer's run callback is bound to this engine, so the timer is stopped before the engine
    // goes away.
    if (_timer) _timer->stop();
}

void Engine::construct(int width, int height, double frameRate, bool fixed) {
    // Refused before anything is taken over: at 0, below or NaN the game would never step; far
    // above what the timer and the frame event can deliver the step length loses its meaning.
    if (!(frameRate > 0 && frameRate <= kMaxFrameRate))
        throw rt::Error("Engine frame rate must be a number above 0 and at most " + rt::floatToString(kMaxFrameRate) +
                        ", not " + rt::floatToString(frameRate));
    Brim::bounds = rt::make<nme::geom::Rectangle>(0, 0, width, height);
    Brim::assignedFrameRate = frameRate;
    Brim::fixed = fixed;

    Brim::renderMode = 0;
    // Starts from no render mode bits and sets only the hardware one; each mode uses the bit at
    // its index.
    Brim::renderMode |= 1 << RenderMode::HARDWARE()->index();

    // From here on Brim.engine holds a reference to this engine.
    Brim::engine = rt::Ref<Engine>(this);
    Brim::screen = rt::make<Screen>();
    Brim::width = width;
    Brim::height = height;

    // A seed already set, for example through set_randomSeed, is kept. Otherwise one is drawn and
    // clamped to at least 1, since a zero seed would never change.
    if (Brim::randomSeed == 0) {
        int seed = rt::toInt(Lib::random() * double(Brim::INT_MAX_VALUE));
        seed = rt::toInt(Brim::clamp(seed, 1, Brim::INT_MAX_VALUE));
        Brim::_seed = Brim::randomSeed = seed;
    }

    Brim::entity = rt::make<Entity>();
    // The starting point for Brim.timeFlag.
    Brim::_time = Lib::stamp();

    maxElapsed = 0.0333;
    paused = false;
    maxFrameSkip = 5;
    tickRate = 4;
    _frameList.clear();
    // Room for eleven, because render pushes the new frame time before trimming the list back to
    // ten.
    _frameList.reserve(11);
    _delta = 0;
    _systemTime = 0;
    _frameLast = 0;
    _frameListSum = 0;

    // The loop cannot start until the stage exists; onStage runs once this sprite is added to it.
    addEventListener(Event::ADDED_TO_STAGE, rt::Function::bind(this, &Engine::onStage));
    Lib::current()->addChild(rt::Ref<Engine>(this));
}

void Engine::onStage(const rt::Ref<Event>&) {
    // Removed so that a later re-add to the stage does not run the setup again.
    removeEventListener(Event::ADDED_TO_STAGE, rt::Function::bind(this, &Engine::onStage));
    Brim::stage = stageRef();
    setStageProperties();
    Input::enable();
    // A scene switch requested before the engine reached the stage takes effect before init.
    if (Brim::_goto) checkScene();
    init();
    // A subclass's init may have changed the loop's settings: a period below 1 ms would spin the
    // timer, fewer than no extra steps would never step.
    checkTickRate(tickRate);
    checkMaxFrameSkip(maxFrameSkip);
    // Milliseconds per step: 60 frames a second gives about 16.67.
    _rate = 1000 / Brim::assignedFrameRate;
    if (Brim::fixed) {
        // The most time one tick may spend. With 16.67 ms steps and maxFrameSkip 5 it is 100 ms,
        // or six steps.
        _skip = _rate * (maxFrameSkip + 1);
        _last = _prev = Lib::getTimer();
        // Fires every tickRate milliseconds, well under a step, so onTimer counts time finely and
        // steps only when a whole step has built up.
        _timer = rt::make<nme::utils::Timer>(double(tickRate));
        _timer->run = rt::Function::bind(this, &Engine::onTimer);
    } else {
        _last = Lib::getTimer();
        addEventListener(Event::ENTER_FRAME, rt::Function::bind(this, &Engine::onEnterFrame));
    }
}

void Engine::setStageProperties() {
    auto& stage = *Brim::stage;
    stage.set_frameRate(Brim::assignedFrameRate);
    stage.set_align(nme::display::StageAlign::TOP_LEFT);
    stage.set_quality(nme::display::StageQuality::HIGH);
    stage.set_scaleMode(nme::display::StageScaleMode::NO_SCALE);
    stage.set_displayState(nme::display::StageDisplayState::NORMAL);
    // Applied once now to fit the current stage size, and again on every resize event.
    resize();
    stage.addEventListener(Event::RESIZE, rt::Function::bind(this, &Engine::resize));
    stage.addEventListener(Event::ACTIVATE, rt::Function::bind(this, &Engine::onActivate));
    stage.addEventListener(Event::DEACTIVATE, rt::Function::bind(this, &Engine::onDeactivate));
    // A weak reference stops the static rotation callback from holding the engine alive; once the
    // engine is gone the callback declines every rotation.
    rt::WeakRef<Engine> self(this);
    nme::display::Stage::shouldRotateInterface = rt::Function::of([self](const rt::Args& args) -> rt::Dynamic {
        Engine* engine = self.get();
        // Only orientations listed in Brim.orientations rotate. When one does, the game's width
        // and height trade places and the screen is rescaled.
        if (!engine || !Brim::orientations || args.empty() || Brim::orientations->indexOf(args[0]) < 0) return false;
        std::swap(Brim::width, Brim::height);
        engine->resize();
        return true;
    });
}

void Engine::onActivate(const rt::Ref<Event>&) {
    Brim::focused = true;
    // The engine's own hook runs before the scene's.
    focusGained();
    Brim::_scene->focusGained();
}

void Engine::onDeactivate(const rt::Ref<Event>&) {
    Brim::focused = false;
    focusLost();
    Brim::_scene->focusLost();
}

void Engine::resize() {
    auto& stage = *Brim::stage;
    int sw = stage.get_stageWidth(), sh = stage.get_stageHeight();
    // A zero-sized stage (a minimised window) would give a scale of 0 and NaN sizes: keep the old ones.
    if (sw <= 0 || sh <= 0) return;
    // A width or height of 0, the construct default, takes the stage's size, which gives a scale
    // of 1 on that axis.
    if (Brim::width == 0) Brim::width = sw;
    if (Brim::height == 0) Brim::height = sh;
    // The screen scales to fill the stage: a 640 by 480 stage showing a 320 by 240 game gives a
    // scale of 2 on each axis.
    double sx = double(sw) / Brim::width, sy = double(sh) / Brim::height;
    if (!(std::isfinite(sx) && sx > 0 && std::isfinite(sy) && sy > 0)) return;
    Brim::screen->set_scaleX(sx);
    Brim::screen->set_scaleY(sy);
    Brim::resize(sw, sh);
}

void Engine::onTimer() {
    _time = Lib::getTimer();
    _delta += _time - _last;
    _last = _time;
    // Until a full step has built up, the tick returns without updating or rendering.
    if (_delta < _rate) return;

    _gameTime = _time;
    // The time spent outside the engine since the last tick ended.
    Brim::_systemTime = _time - _systemTime;
    // After a stall only _skip milliseconds are spent and the rest is dropped. At 60 frames a
    // second, 250 ms behind runs six steps, not fifteen.
    if (_delta > _skip) _delta = _skip;
    while (_delta >= _rate) {
        // Every fixed step reports the same elapsed seconds, scaled by Brim.rate.
        Brim::elapsed = _rate * Brim::rate * 0.001;
        _updateTime = _time;
        _delta -= _rate;
        _prev = _time;
        // The console and input still update while paused.
        if (!paused) update();
        if (Brim::consoleEnabled()) Brim::_console->update();
        Input::update();
        _time = Lib::getTimer();
        // Measures only the last step of the tick.
        Brim::_updateTime = _time - _updateTime;
    }
    _renderTime = _time;
    // One render follows however many steps ran.
    if (!paused) render();
    _time = _systemTime = Lib::getTimer();
    Brim::_renderTime = _time - _renderTime;
    Brim::_gameTime = _time - _gameTime;
}

void Engine::onEnterFrame(const rt::Ref<Event>&) {
    _time = _gameTime = Lib::getTimer();
    Brim::_systemTime = _time - _systemTime;
    _updateTime = _time;
    // Seconds since the last frame, capped before Brim.rate scales them: a 50 ms frame counts as
    // maxElapsed, 0.0333.
    Brim::elapsed = (_time - _last) / 1000;
    if (Brim::elapsed > maxElapsed) Brim::elapsed = maxElapsed;
    Brim::elapsed *= Brim::rate;
    _last = _time;

    if (!paused) update();
    if (Brim::consoleEnabled()) Brim::_console->update();
    Input::update();

    _time = _renderTime = Lib::getTimer();
    Brim::_updateTime = _time - _updateTime;
    if (!paused) render();
    _time = _systemTime = Lib::getTimer();
    Brim::_renderTime = _time - _renderTime;
    Brim::_gameTime = _time - _gameTime;
}

void Engine::update() {
    // The current scene's pending adds and removes are applied before any scene switch is
    // considered.
    Brim::_scene->updateLists();
    if (Brim::_goto) checkScene();
    if (Brim::tweener->active && Brim::tweener->get_hasTween()) Brim::tweener->updateTweens();
    // The scene may be switched by the calls above, so it is read afresh.
    rt::Ref<Scene> scene = Brim::_scene;
    if (scene->active) {
        if (scene->get_hasTween()) scene->updateTweens();
        scene->update();
    }
    // Applies the list changes made during this update.
    scene->updateLists(false);
}

void Engine::checkScene() {
    if (!Brim::_goto || !Brim::_scene) return;
    rt::Ref<Scene> old = Brim::_scene;
    // The old scene ends, has every entity removed and the removals applied, and loses its tweens
    // when autoClear is set, all before the swap.
    old->end();
    old->removeAll();
    old->updateLists();
    if (old->autoClear && old->get_hasTween()) old->clearTweens();

    Brim::swapScene();
    rt::Ref<Scene> scene = Brim::_scene;
    // The global camera follows the new scene's. Its list changes are applied before and after
    // begin, so entities added in begin are in place for the next update.
    Brim::camera = scene->camera;
    scene->updateLists();
    scene->begin();
    scene->updateLists();
}

void Engine::render() {
    // The first render starts the frame clock.
    if (_frameLast == 0) _frameLast = Lib::getTimer();

    bool buffer = RenderMode::has(Brim::renderMode, RenderMode::BUFFER());
    bool hardware = RenderMode::has(Brim::renderMode, RenderMode::HARDWARE());
    // Buffer mode swaps and refreshes the screen before the scene draws and redraws it afterwards.
    // Hardware mode clears the atlas batches before the scene draws and renders them afterwards.
    if (buffer) {
        Brim::screen->swap();
        utils::Draw::resetTarget();
        Brim::screen->refresh();
    }
    if (hardware) graphics::atlas::AtlasData::clear();
    if (Brim::_scene->visible) Brim::_scene->render();
    if (buffer) Brim::screen->redraw();
    if (hardware) graphics::atlas::AtlasData::render();

    double t = Lib::getTimer();
    // Frame durations are kept in whole milliseconds over a window of the last ten: ten frames of
    // 16 ms give a Brim.frameRate of 62.5.
    int d = rt::toInt(t - _frameLast);
    _frameList.push_back(d);
    _frameListSum += d;
    if (_frameList.size() > 10) {
        _frameListSum -= _frameList.front();
        _frameList.erase(_frameList.begin());
    }
    Brim::frameRate = 1000 / (double(_frameListSum) / double(_frameList.size()));
    _frameLast = t;
}

}  // namespace com::brimlet
