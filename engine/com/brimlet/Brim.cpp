/*
 * Builds the engine-wide State that the static references in Brim.h point into, exposes it by name
 * through reflection, and implements scene switching, resize, camera, global sound and the
 * console. Writes by name to the fields the engine reads each step pass through the checkers
 * below, which throw rt::Error on bad values; direct C++ writes skip them. A scene change takes
 * two steps: set_scene only records the wanted scene in _goto, and swapScene later moves it into
 * _scene. Volume and pan are held both as doubles and in the shared _soundTransform, and their
 * setters keep the two in step.
 */
#include "com/brimlet/Brim.h"

#include <cmath>

#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/tweens/misc/Alarm.h"
#include "com/brimlet/tweens/misc/MultiVarTween.h"
#include "nme/Lib.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/installer/Assets.h"
#include "nme/media/SoundTransform.h"
#include "rt/ClassInfo.h"
#include "rt/DynamicObject.h"
#include "rt/Numbers.h"

namespace com::brimlet {

using nme::geom::Point;
using nme::geom::Rectangle;

namespace {
constexpr double PI = 3.141592653589793;
}

const std::string Brim::VERSION = "2.2.0";

// Members not set here keep their struct defaults, such as rate 1, _volume 1 and width 0. Several
// objects made here are dereferenced elsewhere without a null test: camera in setCamera, point in
// BrimMath, _soundTransform in the sound setters.
BRIM_STATE_START(Brim, 100) {
    State s;
    s.camera = rt::make<Point>(0, 0);
    s.tweener = rt::make<Tweener>();
    s.orientations = rt::make<rt::Array>();
    // Sends all arguments as one array to the console, but only once get_console has created it.
    // Until then every call, including world's deprecation notice, is dropped and returns an empty
    // Dynamic.
    s.log = rt::Function::variadic([](const rt::Args& args) -> rt::Dynamic {
        if (Brim::_console) Brim::_console->log(rt::make<rt::Array>(args));
        return {};
    });
    s.watch = rt::Function::variadic([](const rt::Args& args) -> rt::Dynamic {
        if (Brim::_console) Brim::_console->watch(rt::make<rt::Array>(args));
        return {};
    });
    s._scene = rt::make<Scene>();
    // Starts at volume 1 and pan 0 to match _volume and _pan. The setters skip the transform when
    // the value is unchanged, so a mismatch here would not be corrected by setting the default
    // again.
    s._soundTransform = rt::make<nme::media::SoundTransform>(1.0, 0.0);
    // Scratch objects: anchorTo and stepTowards overwrite point on every call, so no caller may
    // rely on its value across another helper call.
    s.point = rt::make<Point>(0, 0);
    s.point2 = rt::make<Point>(0, 0);
    s.zero = rt::make<Point>(0, 0);
    s.rect = rt::make<Rectangle>(0, 0, 0, 0);
    s.matrix = rt::make<nme::geom::Matrix>();
    s.sprite = rt::make<nme::display::Sprite>();
    return s;
}

namespace {
// Checks of the writes by name to the members the engine reads every step.
void frameRateCheck(const double& v) {
    // Negated so that NaN fails too: every comparison with NaN is false, so v = NaN makes the test
    // true and throws, as v = 0 does.
    if (!(v > 0 && v <= Engine::kMaxFrameRate))
        throw rt::Error("Brim.assignedFrameRate must be a number above 0 and at most " +
                        rt::floatToString(Engine::kMaxFrameRate) + ", not " + rt::floatToString(v));
}
// A step's time: NaN or infinite would keep every tween from its end, a negative one run it backwards.
auto timeScaleCheck(const char* name) {
    // name is always a string literal, so the captured pointer stays valid. NaN and both
    // infinities fail isfinite, while 0 is accepted.
    return [name](const double& v) {
        if (!(std::isfinite(v) && v >= 0))
            throw rt::Error(std::string("Brim.") + name + " must be a finite number of 0 or more, not " +
                            rt::floatToString(v));
    };
}
// Guards Ref fields that other code dereferences without a test; only writes by name are checked.
template <class T>
auto notNull(const char* name) {
    return [name](const rt::Ref<T>& v) {
        if (!v) throw rt::Error(std::string("Brim.") + name + " cannot be null");
    };
}
// log and watch are called directly, for example by get_world, so an empty function must not be
// stored by name.
auto functionCheck(const char* name) {
    return [name](const rt::Function& v) {
        if (!v) throw rt::Error(std::string("Brim.") + name + " must be a function");
    };
}
}  // namespace

// Private statics such as _time and _goto are registered too, so reflection can reach them.
// Properties go through the get_/set_ functions, and time has no getter, so by name it can only be
// written. Brace lists are defaults for trailing parameters: angleXY's {1.0, 0.0, 0.0} are length,
// x and y.
BRIM_REFLECT(Brim, "com.brimlet.Brim") {
    r.staticField("blackColor", &Brim::blackColor)
        .staticField("defaultFont", &Brim::defaultFont)
        .staticField("VERSION", &Brim::VERSION)
        .staticField("BASELAYER", &Brim::BASELAYER)
        .staticField("INT_MAX_VALUE", &Brim::INT_MAX_VALUE)
        .staticProperty("NUMBER_MAX_VALUE", &Brim::get_NUMBER_MAX_VALUE)
        .staticProperty("DEG", &Brim::get_DEG)
        .staticProperty("RAD", &Brim::get_RAD)
        .staticField("width", &Brim::width)
        .staticField("height", &Brim::height)
        .staticField("halfWidth", &Brim::halfWidth)
        .staticField("halfHeight", &Brim::halfHeight)
        .staticField("windowWidth", &Brim::windowWidth)
        .staticField("windowHeight", &Brim::windowHeight)
        .staticField("bounds", &Brim::bounds, rt::readOnly)
        .staticField("screen", &Brim::screen, rt::readOnly)
        .staticField("buffer", &Brim::buffer, rt::readOnly)
        .staticField("renderMode", &Brim::renderMode)
        .staticField("stage", &Brim::stage, rt::readOnly)
        .staticField("engine", &Brim::engine, rt::readOnly)
        .staticField("orientations", &Brim::orientations)
        .staticField("focused", &Brim::focused)
        .staticField("fixed", &Brim::fixed)
        .staticField("assignedFrameRate", &Brim::assignedFrameRate, rt::checked(frameRateCheck))
        .staticField("frameRate", &Brim::frameRate)
        .staticField("rate", &Brim::rate, rt::checked(timeScaleCheck("rate")))
        .staticField("elapsed", &Brim::elapsed, rt::checked(timeScaleCheck("elapsed")))
        .staticField("_updateTime", &Brim::_updateTime)
        .staticField("_renderTime", &Brim::_renderTime)
        .staticField("_gameTime", &Brim::_gameTime)
        .staticField("_systemTime", &Brim::_systemTime)
        .staticField("_time", &Brim::_time)
        .staticProperty("time", nullptr, &Brim::set_time)
        .staticField("_scene", &Brim::_scene, rt::checked(notNull<Scene>("_scene")))
        .staticField("_goto", &Brim::_goto, rt::readOnly)
        .staticProperty("scene", &Brim::get_scene, &Brim::set_scene)
        .staticProperty("world", &Brim::get_world, &Brim::set_world)
        .staticField("camera", &Brim::camera, rt::checked(notNull<Point>("camera")))
        .staticField("tweener", &Brim::tweener, rt::checked(notNull<Tweener>("tweener")))
        .staticField("entity", &Brim::entity)
        .staticField("_volume", &Brim::_volume, rt::readOnly)
        .staticField("_pan", &Brim::_pan, rt::readOnly)
        .staticField("_soundTransform", &Brim::_soundTransform, rt::readOnly)
        .staticProperty("volume", &Brim::get_volume, &Brim::set_volume)
        .staticProperty("pan", &Brim::get_pan, &Brim::set_pan)
        .staticField("_seed", &Brim::_seed)
        .staticProperty("randomSeed", &Brim::get_randomSeed, &Brim::set_randomSeed)
        .staticProperty("random", &Brim::get_random)
        .staticField("_console", &Brim::_console)
        .staticProperty("console", &Brim::get_console)
        .staticField("log", &Brim::log, rt::checked(functionCheck("log")))
        .staticField("watch", &Brim::watch, rt::checked(functionCheck("watch")))
        .staticField("_bitmap", &Brim::_bitmap)
        .staticField("point", &Brim::point, rt::readOnly)
        .staticField("point2", &Brim::point2, rt::readOnly)
        .staticField("zero", &Brim::zero, rt::readOnly)
        .staticField("rect", &Brim::rect, rt::readOnly)
        .staticField("matrix", &Brim::matrix, rt::readOnly)
        .staticField("sprite", &Brim::sprite, rt::readOnly)
        .staticMethod("swapScene", &Brim::swapScene)
        .staticMethod("gotoIsNull", &Brim::gotoIsNull)
        .staticMethod("resize", &Brim::resize)
        .staticMethod("setCamera", &Brim::setCamera, {0.0, 0.0})
        .staticMethod("resetCamera", &Brim::resetCamera)
        .staticMethod("consoleEnabled", &Brim::consoleEnabled)
        .staticMethod("clamp", &Brim::clamp)
        .staticMethod("sign", &Brim::sign)
        .staticMethod("approach", &Brim::approach)
        .staticMethod("lerp", &Brim::lerp, {1.0})
        .staticMethod("round", &Brim::round, {0})
        .staticMethod("scale", &Brim::scale)
        .staticMethod("scaleClamp", &Brim::scaleClamp)
        .staticMethod("angle", &Brim::angle)
        .staticMethod("angleXY", &Brim::angleXY, {1.0, 0.0, 0.0})
        .staticMethod("angleDifference", &Brim::angleDifference)
        .staticMethod("distance", &Brim::distance, {0.0, 0.0})
        .staticMethod("distanceSquared", &Brim::distanceSquared, {0.0, 0.0})
        .staticMethod("distanceRects", &Brim::distanceRects)
        .staticMethod("distanceRectPoint", &Brim::distanceRectPoint)
        .staticMethod("clampInRect", &Brim::clampInRect, {0.0})
        .staticMethod("anchorTo", &Brim::anchorTo, {0.0})
        .staticMethod("rotateAround", &Brim::rotateAround, {0.0, true})
        .staticMethod("stepTowards", &Brim::stepTowards, {1.0})
        .staticMethod("colorLerp", &Brim::colorLerp, {0, 0, 1.0})
        .staticMethod("getColorRGB", &Brim::getColorRGB, {0, 0, 0})
        .staticMethod("getColorHSV", &Brim::getColorHSV)
        .staticMethod("getRed", &Brim::getRed)
        .staticMethod("getGreen", &Brim::getGreen)
        .staticMethod("getBlue", &Brim::getBlue)
        .staticMethod("convertColor", &Brim::convertColor)
        .staticMethod("rand", &Brim::rand)
        .staticMethod("randomizeSeed", &Brim::randomizeSeed)
        .staticMethod("choose", &Brim::choose)
        .staticMethod("shuffle", &Brim::shuffle)
        .staticMethod("indexOf", &Brim::indexOf)
        .staticMethod("next", &Brim::next, {true})
        .staticMethod("prev", &Brim::prev, {true})
        .staticMethod("swap", &Brim::swap)
        .staticMethod("clear", &Brim::clear)
        .staticMethod("frames", &Brim::frames, {0})
        .staticMethod("timeFlag", &Brim::timeFlag)
        .staticMethod("tween", &Brim::tween, {rt::Dynamic()})
        .staticMethod("alarm", &Brim::alarm, {rt::Dynamic(), rt::Dynamic()})
        .staticMethod("getBitmap", &Brim::getBitmap)
        .staticMethod("createBitmap", &Brim::createBitmap, {false, 0});
}

// 179 × 10^306 = 1.79 × 10^308, just below the largest finite double; it is recomputed on every
// read.
double Brim::get_NUMBER_MAX_VALUE() { return std::pow(10.0, 306) * 179; }
// Degrees per radian, about 57.3; RAD is its inverse, about 0.01745.
double Brim::get_DEG() { return 180 / PI; }
double Brim::get_RAD() { return PI / 180; }

double Brim::set_time(double value) {
    _time = value;
    return value;
}

// ---- Scene switch -------------------------------------------------------------------------------

rt::Ref<Scene> Brim::get_scene() { return _scene; }

// Returns the still-current scene, so reading scene right after gives the old one until swapScene
// runs. Setting the running scene returns early and leaves a pending _goto alone: with A running,
// scene = B then scene = A still switches to B. Setting null cancels a pending switch.
rt::Ref<Scene> Brim::set_scene(const rt::Ref<Scene>& value) {
    if (_scene == value) return value;
    _goto = value;
    return _scene;
}

// The warning goes through log, so it is lost until a console exists.
rt::Ref<Scene> Brim::get_world() {
    log("Brim.world is deprecated, please use Brim.scene instead");
    return _scene;
}

rt::Ref<Scene> Brim::set_world(const rt::Ref<Scene>& value) {
    log("Brim.world is deprecated, please use Brim.scene instead");
    return set_scene(value);
}

void Brim::swapScene() {
    // Without a pending scene there is nothing to swap in: the engine always has a scene to run.
    if (!_goto) return;
    _scene = _goto;
    // With _goto cleared, later calls do nothing until set_scene records another scene.
    _goto = nullptr;
}

bool Brim::gotoIsNull() { return !_goto; }

void Brim::resize(int w, int h) {
    // A zero-sized window (minimised) or a degenerate scale would give NaN sizes: keep the old ones.
    if (w <= 0 || h <= 0 || !screen) return;
    // Logical size is window size divided by the full scale: w = 800 and sx = 2.5 give width 320
    // and halfWidth 160.
    double sx = screen->fullScaleX, sy = screen->fullScaleY;
    if (!(std::isfinite(sx) && sx > 0 && std::isfinite(sy) && sy > 0)) return;
    windowWidth = w;
    windowHeight = h;
    width = rt::toInt(w / sx);
    height = rt::toInt(h / sy);
    halfWidth = width * 0.5;
    halfHeight = height * 0.5;
    if (bounds) {
        bounds->width = width;
        bounds->height = height;
    }
    // Runs only after every size field is written, so anything it reads from Brim already holds
    // the new size.
    screen->resize();
}

// There is no null test here; the notNull checker keeps writes by name from emptying camera.
void Brim::setCamera(double x, double y) {
    camera->x = x;
    camera->y = y;
}

void Brim::resetCamera() { camera->x = camera->y = 0; }

// ---- Global volume and pan ----------------------------------------------------------------------

double Brim::get_volume() { return _volume; }

// Negative values clamp to 0 and there is no upper bound: -0.5 becomes 0, while 2 stays 2. An
// unchanged value returns before the transform is touched.
double Brim::set_volume(double value) {
    if (value < 0) value = 0;
    if (value == _volume) return value;
    _volume = value;
    _soundTransform->volume = value;
    return _volume;
}

double Brim::get_pan() { return _pan; }

// Clamps to [-1, 1], so 1.5 becomes 1. As in set_volume, the transform is written only when the
// value changes.
double Brim::set_pan(double value) {
    if (value < -1) value = -1;
    if (value > 1) value = 1;
    if (value == _pan) return value;
    _pan = value;
    _soundTransform->pan = value;
    return _pan;
}

// Created on the first request and then kept; consoleEnabled tests for it without creating one.
rt::Ref<debug::Console> Brim::get_console() {
    if (!_console) _console = rt::make<debug::Console>();
    return _console;
}

bool Brim::consoleEnabled() { return bool(_console); }

}  // namespace com::brimlet
