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

BRIM_STATE_START(Brim, 100) {
    State s;
    s.camera = rt::make<Point>(0, 0);
    s.tweener = rt::make<Tweener>();
    s.orientations = rt::make<rt::Array>();
    s.log = rt::Function::variadic([](const rt::Args& args) -> rt::Dynamic {
        if (Brim::_console) Brim::_console->log(rt::make<rt::Array>(args));
        return {};
    });
    s.watch = rt::Function::variadic([](const rt::Args& args) -> rt::Dynamic {
        if (Brim::_console) Brim::_console->watch(rt::make<rt::Array>(args));
        return {};
    });
    s._scene = rt::make<Scene>();
    s._soundTransform = rt::make<nme::media::SoundTransform>(1.0, 0.0);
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
    if (!(v > 0 && v <= Engine::kMaxFrameRate))
        throw rt::Error("Brim.assignedFrameRate must be a number above 0 and at most " +
                        rt::floatToString(Engine::kMaxFrameRate) + ", not " + rt::floatToString(v));
}
// A step's time: NaN or infinite would keep every tween from its end, a negative one run it backwards.
auto timeScaleCheck(const char* name) {
    return [name](const double& v) {
        if (!(std::isfinite(v) && v >= 0))
            throw rt::Error(std::string("Brim.") + name + " must be a finite number of 0 or more, not " +
                            rt::floatToString(v));
    };
}
template <class T>
auto notNull(const char* name) {
    return [name](const rt::Ref<T>& v) {
        if (!v) throw rt::Error(std::string("Brim.") + name + " cannot be null");
    };
}
auto functionCheck(const char* name) {
    return [name](const rt::Function& v) {
        if (!v) throw rt::Error(std::string("Brim.") + name + " must be a function");
    };
}
}  // namespace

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

double Brim::get_NUMBER_MAX_VALUE() { return std::pow(10.0, 306) * 179; }
double Brim::get_DEG() { return 180 / PI; }
double Brim::get_RAD() { return PI / 180; }

double Brim::set_time(double value) {
    _time = value;
    return value;
}

// ---- Scene switch -------------------------------------------------------------------------------

rt::Ref<Scene> Brim::get_scene() { return _scene; }

rt::Ref<Scene> Brim::set_scene(const rt::Ref<Scene>& value) {
    if (_scene == value) return value;
    _goto = value;
    return _scene;
}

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
    _goto = nullptr;
}

bool Brim::gotoIsNull() { return !_goto; }

void Brim::resize(int w, int h) {
    // A zero-sized window (minimised) or a degenerate scale would give NaN sizes: keep the old ones.
    if (w <= 0 || h <= 0 || !screen) return;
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
    screen->resize();
}

void Brim::setCamera(double x, double y) {
    camera->x = x;
    camera->y = y;
}

void Brim::resetCamera() { camera->x = camera->y = 0; }

// ---- Global volume and pan ----------------------------------------------------------------------

double Brim::get_volume() { return _volume; }

double Brim::set_volume(double value) {
    if (value < 0) value = 0;
    if (value == _volume) return value;
    _volume = value;
    _soundTransform->volume = value;
    return _volume;
}

double Brim::get_pan() { return _pan; }

double Brim::set_pan(double value) {
    if (value < -1) value = -1;
    if (value > 1) value = 1;
    if (value == _pan) return value;
    _pan = value;
    _soundTransform->pan = value;
    return _pan;
}

rt::Ref<debug::Console> Brim::get_console() {
    if (!_console) _console = rt::make<debug::Console>();
    return _console;
}

bool Brim::consoleEnabled() { return bool(_console); }

// ---- Maths and geometry -------------------------------------------------------------------------

double Brim::clamp(double value, double min, double max) {
    if (max > min) {
        if (value < min) return min;
        if (value > max) return max;
        return value;
    }
    if (value < max) return max;
    if (value > min) return min;
    return value;
}

int Brim::sign(double value) { return value < 0 ? -1 : (value > 0 ? 1 : 0); }

double Brim::approach(double value, double target, double amount) {
    if (value < target - amount) return value + amount;
    if (value > target + amount) return value - amount;
    return target;
}

double Brim::lerp(double a, double b, double t) { return a + (b - a) * t; }

double Brim::round(double num, int precision) {
    double p = std::pow(10.0, precision);
    return rt::toInt(std::floor(num * p + 0.5)) / p;
}

double Brim::scale(double value, double min, double max, double min2, double max2) {
    return min2 + ((value - min) / (max - min)) * (max2 - min2);
}

double Brim::scaleClamp(double value, double min, double max, double min2, double max2) {
    value = scale(value, min, max, min2, max2);
    return max2 > min2 ? (value < min2 ? min2 : (value > max2 ? max2 : value))
                       : (value < max2 ? max2 : (value > min2 ? min2 : value));
}

double Brim::angle(double x1, double y1, double x2, double y2) {
    double a = std::atan2(y2 - y1, x2 - x1) * 180 / PI;
    return a < 0 ? a + 360 : a;
}

void Brim::angleXY(const rt::Dynamic& object, double angle, double length, double x, double y) {
    angle *= PI / 180;
    rt::setProperty(object, "x", std::cos(angle) * length + x);
    rt::setProperty(object, "y", std::sin(angle) * length + y);
}

double Brim::angleDifference(double angle1, double angle2) {
    double d = angle2 - angle1;
    if (!std::isfinite(d)) return std::nan("");
    // Large differences would take |d| / 360 passes of the loops below.
    if (std::fabs(d) > 720) d = std::fmod(d, 360.0);
    while (d < -180) d += 360;
    while (d > 180) d -= 360;
    return d;
}

double Brim::distance(double x1, double y1, double x2, double y2) {
    return std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
}

double Brim::distanceSquared(double x1, double y1, double x2, double y2) {
    return (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
}

double Brim::distanceRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2) {
    bool overlapX = x1 < x2 + w2 && x1 + w1 > x2;
    bool overlapY = y1 < y2 + h2 && y1 + h1 > y2;
    if (overlapX && overlapY) return 0;
    if (overlapX) return y1 > y2 ? y1 - (y2 + h2) : y2 - (y1 + h1);
    if (overlapY) return x1 > x2 ? x1 - (x2 + w2) : x2 - (x1 + w1);
    double dx = x1 > x2 ? (x2 + w2) - x1 : x2 - (x1 + w1);
    double dy = y1 > y2 ? (y2 + h2) - y1 : y2 - (y1 + h1);
    return std::sqrt(dx * dx + dy * dy);
}

double Brim::distanceRectPoint(double px, double py, double rx, double ry, double rw, double rh) {
    bool inColumns = px >= rx && px <= rx + rw;
    bool inRows = py >= ry && py <= ry + rh;
    if (inColumns && inRows) return 0;
    if (inColumns) return py > ry ? py - (ry + rh) : ry - py;
    if (inRows) return px > rx ? px - (rx + rw) : rx - px;
    double dx = px > rx ? (rx + rw) - px : rx - px;
    double dy = py > ry ? (ry + rh) - py : ry - py;
    return std::sqrt(dx * dx + dy * dy);
}

void Brim::clampInRect(const rt::Dynamic& object, double x, double y, double rectWidth, double rectHeight,
                       double margin) {
    rt::setProperty(object, "x", clamp(rt::getProperty(object, "x").asFloat(), x + margin, x + rectWidth - margin));
    rt::setProperty(object, "y", clamp(rt::getProperty(object, "y").asFloat(), y + margin, y + rectHeight - margin));
}

void Brim::anchorTo(const rt::Dynamic& object, const rt::Dynamic& anchor, double distance) {
    double ax = rt::getProperty(anchor, "x").asFloat(), ay = rt::getProperty(anchor, "y").asFloat();
    point->x = rt::getProperty(object, "x").asFloat() - ax;
    point->y = rt::getProperty(object, "y").asFloat() - ay;
    if (point->get_length() > distance) point->normalize(distance);
    rt::setProperty(object, "x", ax + point->x);
    rt::setProperty(object, "y", ay + point->y);
}

void Brim::rotateAround(const rt::Dynamic& object, const rt::Dynamic& anchor, double angleDeg, bool relative) {
    double ax = rt::getProperty(anchor, "x").asFloat(), ay = rt::getProperty(anchor, "y").asFloat();
    double ox = rt::getProperty(object, "x").asFloat(), oy = rt::getProperty(object, "y").asFloat();
    if (relative) angleDeg += angle(ax, ay, ox, oy);
    double r = distance(ax, ay, ox, oy);
    rt::setProperty(object, "x", ax + std::cos(angleDeg * PI / 180) * r);
    rt::setProperty(object, "y", ay + std::sin(angleDeg * PI / 180) * r);
}

void Brim::stepTowards(const rt::Dynamic& object, double x, double y, double distance) {
    double ox = rt::getProperty(object, "x").asFloat(), oy = rt::getProperty(object, "y").asFloat();
    point->x = x - ox;
    point->y = y - oy;
    if (point->get_length() <= distance) {
        rt::setProperty(object, "x", x);
        rt::setProperty(object, "y", y);
        return;
    }
    point->normalize(distance);
    rt::setProperty(object, "x", ox + point->x);
    rt::setProperty(object, "y", oy + point->y);
}

// ---- Colours ------------------------------------------------------------------------------------

int Brim::colorLerp(int fromColor, int toColor, double t) {
    if (t <= 0) return fromColor;
    if (t >= 1) return toColor;
    auto from = uint32_t(fromColor), to = uint32_t(toColor);
    uint32_t out = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        int a = int((from >> shift) & 0xFF), b = int((to >> shift) & 0xFF);
        out |= uint32_t(a + rt::toInt(t * (b - a))) << shift;
    }
    return int(out);
}

int Brim::getColorRGB(int r, int g, int b) {
    return int((uint32_t(r) << 16) | (uint32_t(g) << 8) | uint32_t(b));
}

int Brim::getColorHSV(double h, double s, double v) {
    double d = rt::toInt(h * 360) / 60.0;
    int i = int(std::floor(d));
    double f = d - i;
    double p = v * (1 - s), q = v * (1 - f * s), t = v * (1 - (1 - f) * s);
    double r, g, b;
    switch (i % 6) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        case 5: r = v, g = p, b = q; break;
        default: return 0;
    }
    return getColorRGB(rt::toInt(r * 255), rt::toInt(g * 255), rt::toInt(b * 255));
}

int Brim::getRed(int color) { return (color >> 16) & 0xFF; }
int Brim::getGreen(int color) { return (color >> 8) & 0xFF; }
int Brim::getBlue(int color) { return color & 0xFF; }
int Brim::convertColor(int color) { return color; }

// ---- Randomness and lists -----------------------------------------------------------------------

double Brim::get_random() {
    _seed = rt::toInt(std::fmod(_seed * 16807.0, double(INT_MAX_VALUE)));
    return _seed / double(INT_MAX_VALUE);
}

int Brim::rand(int amount) {
    get_random();
    return rt::toInt((_seed / double(INT_MAX_VALUE)) * amount);
}

int Brim::get_randomSeed() { return randomSeed; }

int Brim::set_randomSeed(double value) {
    if (!(value >= 1)) value = 1;  // NaN too
    if (value > INT_MAX_VALUE) value = INT_MAX_VALUE;
    _seed = randomSeed = rt::toInt(value);
    return randomSeed;
}

void Brim::randomizeSeed() { set_randomSeed(rt::toInt(nme::Lib::random() * double(INT_MAX_VALUE))); }

namespace {
rt::Array* arrayOf(const rt::Dynamic& v) { return dynamic_cast<rt::Array*>(v.asObject().get()); }
}  // namespace

rt::Dynamic Brim::choose(const rt::Dynamic& list) {
    double r = get_random();
    rt::Array* a = arrayOf(list);
    if (!a || a->empty()) return {};
    return a->get(std::size_t(rt::toInt(r * double(a->size()))));
}

void Brim::shuffle(const rt::Dynamic& list) {
    rt::Array* a = arrayOf(list);
    if (!a) return;
    for (int i = a->get_length() - 1; i > 0; --i) {
        int j = rt::toInt(get_random() * (i + 1));
        const rt::Dynamic at = a->get(std::size_t(i));
        a->set(std::size_t(i), a->get(std::size_t(j)));
        a->set(std::size_t(j), at);
    }
}

int Brim::indexOf(const rt::Dynamic& list, const rt::Dynamic& value) {
    rt::Array* a = arrayOf(list);
    return a ? a->indexOf(value) : -1;
}

rt::Dynamic Brim::next(const rt::Dynamic& current, const rt::Dynamic& options, bool loop) {
    rt::Array* a = arrayOf(options);
    if (!a || a->empty()) return {};
    int n = a->get_length(), i = a->indexOf(current);
    int k = loop ? (i + 1) % n : std::min(i + 1, n - 1);
    return (k >= 0 && k < n) ? a->get(std::size_t(k)) : rt::Dynamic();
}

rt::Dynamic Brim::prev(const rt::Dynamic& current, const rt::Dynamic& options, bool loop) {
    rt::Array* a = arrayOf(options);
    if (!a || a->empty()) return {};
    int n = a->get_length(), i = a->indexOf(current);
    int k = loop ? (i - 1 + n) % n : std::max(i - 1, 0);
    return (k >= 0 && k < n) ? a->get(std::size_t(k)) : rt::Dynamic();
}

rt::Dynamic Brim::swap(const rt::Dynamic& current, const rt::Dynamic& a, const rt::Dynamic& b) {
    return current == a ? b : a;
}

void Brim::clear(const rt::Dynamic& array) {
    rt::callMethod(array, "splice", {0, rt::getProperty(array, "length")});
}

rt::Ref<rt::Array> Brim::frames(int from, int to, int skip) {
    std::vector<rt::Dynamic> out;
    // A negative skip would give a step of 0 or less and never reach the end.
    long long step = skip < 0 ? 1 : static_cast<long long>(skip) + 1;
    if (from < to)
        for (long long v = from; v <= to; v += step) out.emplace_back(int(v));
    else
        for (long long v = from; v >= to; v -= step) out.emplace_back(int(v));
    return rt::make<rt::Array>(std::move(out));
}

double Brim::timeFlag() {
    double t = nme::Lib::stamp();
    double d = t - _time;
    _time = t;
    return d;
}

// ---- Tweens -------------------------------------------------------------------------------------

rt::Ref<tweens::misc::MultiVarTween> Brim::tween(const rt::Dynamic& object, const rt::Dynamic& values, double duration,
                                                 const rt::Dynamic& options) {
    if (!options.isNull() && rt::hasField(options, "delay")) {
        double delay = rt::getProperty(options, "delay").asFloat();
        // Refused before the options change: an alarm that never fires would hold the tween for ever.
        if (!std::isfinite(delay))
            throw rt::Error("Tween delay must be a finite number, not " + rt::floatToString(delay));
        // The caller's options lose the field, so they hold what the tween will be made with.
        auto o = options.as<rt::DynamicObject>();
        if (o) o->remove("delay");
        // The options are read again when the alarm fires, a new delay included. Options that
        // cannot lose the field would wait for ever: their tween is made without a second wait.
        alarm(delay, rt::Function::of([object, values, duration, options, again = bool(o)](const rt::Args&) {
            if (again) tween(object, values, duration, options);
            else startTween(object, values, duration, options);
            return rt::Dynamic();
        }));
        return nullptr;
    }
    return startTween(object, values, duration, options);
}

rt::Ref<tweens::misc::MultiVarTween> Brim::startTween(const rt::Dynamic& object, const rt::Dynamic& values,
                                                      double duration, const rt::Dynamic& options) {
    rt::Ref<TweenType> type = TweenType::OneShot();
    rt::Function complete, ease;
    rt::Ref<Tweener> owner = tweener;
    if (auto t = object.as<Tweener>()) owner = t;
    if (!options.isNull()) {
        auto read = [&](const char* key, auto apply) {
            if (rt::hasField(options, key)) apply(rt::getProperty(options, key));
        };
        read("type", [&](const rt::Dynamic& v) { type = v.as<TweenType>(); });
        read("complete", [&](const rt::Dynamic& v) { complete = v.asFunction(); });
        read("ease", [&](const rt::Dynamic& v) { ease = v.asFunction(); });
        // Anything but a tweener would leave the tween with nowhere to run: keep the default then.
        read("tweener", [&](const rt::Dynamic& v) {
            if (auto t = v.as<Tweener>()) owner = t;
        });
    }
    auto t = rt::make<tweens::misc::MultiVarTween>(complete, type);
    t->tween(object, values, duration, ease);
    // A one-shot tween that has already ended (a duration of 0) would rest in the tweener for ever.
    if (t->active || type != TweenType::OneShot()) owner->addTween(t);
    return t;
}

rt::Ref<tweens::misc::Alarm> Brim::alarm(double delay, const rt::Function& complete, const rt::Ref<TweenType>& type,
                                         const rt::Ref<Tweener>& owner) {
    auto a = rt::make<tweens::misc::Alarm>(delay, complete, type ? type : TweenType::OneShot());
    (owner ? owner : tweener)->addTween(a, true);
    return a;
}

rt::Ref<nme::display::BitmapData> Brim::getBitmap(const rt::Dynamic& source) {
    std::string name = source.isString() ? source.asString() : source.toString();
    auto it = _bitmap.find(name);
    if (it != _bitmap.end()) return it->second;
    auto data = nme::installer::Assets::getBitmapData(name);
    if (data) _bitmap[name] = data;
    return data;
}

rt::Ref<nme::display::BitmapData> Brim::createBitmap(int w, int h, bool transparent, int color) {
    return rt::make<nme::display::BitmapData>(w, h, transparent, color);
}

}  // namespace com::brimlet
