#pragma once
// Engine-wide state and helpers: all static, never instantiated.

#include <map>
#include <string>

#include "rt/Array.h"
#include "rt/Reflect.h"

namespace nme::display {
class BitmapData;
class Sprite;
class Stage;
}  // namespace nme::display
namespace nme::geom {
class Point;
class Rectangle;
class Matrix;
}  // namespace nme::geom
namespace nme::media {
class SoundTransform;
}

namespace com::brimlet::debug {
class Console;
}

namespace com::brimlet {

class Engine;
class Entity;
class Scene;
class Screen;
class Tweener;
class TweenType;
namespace tweens::misc {
class Alarm;
class MultiVarTween;
}  // namespace tweens::misc

class Brim : public rt::Object {
    BRIM_CLASS(Brim, rt::Object)
public:
    using Point = nme::geom::Point;
    using Rectangle = nme::geom::Rectangle;

    // Constants and computed values.
    static const std::string VERSION;
    static constexpr int BASELAYER = 10;
    static constexpr int INT_MAX_VALUE = 2147483646;
    static double get_NUMBER_MAX_VALUE();
    static double get_DEG();
    static double get_RAD();

    // Every engine-wide variable lives in this one struct, so that putting the engine back to its
    // start-up state is one assignment (tests isolate themselves so). The static names below refer
    // into it and are what the engine and the game use.
    struct State {
        int blackColor = 0;
        std::string defaultFont;

        // Screen, window and platform.
        int width = 0, height = 0;
        double halfWidth = 0, halfHeight = 0;
        int windowWidth = 0, windowHeight = 0;
        rt::Ref<Rectangle> bounds;
        rt::Ref<Screen> screen;
        rt::Ref<nme::display::BitmapData> buffer;
        int renderMode = 0;
        rt::Ref<nme::display::Stage> stage;
        rt::Ref<Engine> engine;
        rt::Ref<rt::Array> orientations;
        bool focused = false;

        // Timing, written by the engine.
        bool fixed = false;
        double assignedFrameRate = 0;
        double frameRate = 0;
        double rate = 1;
        double elapsed = 0;
        double _updateTime = 0, _renderTime = 0, _gameTime = 0, _systemTime = 0;
        double _time = 0;

        // Scenes, camera and shared engine objects.
        rt::Ref<Scene> _scene;
        rt::Ref<Scene> _goto;
        rt::Ref<Point> camera;
        rt::Ref<Tweener> tweener;
        rt::Ref<Entity> entity;

        // Sound, random generator and console.
        double _volume = 1, _pan = 0;
        rt::Ref<nme::media::SoundTransform> _soundTransform;
        int _seed = 0;
        int randomSeed = 0;
        rt::Ref<debug::Console> _console;
        rt::Function log, watch;
        std::map<std::string, rt::Ref<nme::display::BitmapData>> _bitmap;

        // Shared scratch objects: overwritten by every caller, kept by none.
        rt::Ref<Point> point, point2, zero;
        rt::Ref<Rectangle> rect;
        rt::Ref<nme::geom::Matrix> matrix;
        rt::Ref<nme::display::Sprite> sprite;
    };
    static State state;
    // The start-up state: the values above plus the objects the engine starts with, made in the
    // start-up order.
    static State initialState();

    static int& blackColor;
    static std::string& defaultFont;
    static int &width, &height;
    static double &halfWidth, &halfHeight;
    static int &windowWidth, &windowHeight;
    static rt::Ref<Rectangle>& bounds;
    static rt::Ref<Screen>& screen;
    static rt::Ref<nme::display::BitmapData>& buffer;
    static int& renderMode;
    static rt::Ref<nme::display::Stage>& stage;
    static rt::Ref<Engine>& engine;
    static rt::Ref<rt::Array>& orientations;
    static bool& focused;
    static bool& fixed;
    static double& assignedFrameRate;
    static double& frameRate;
    static double& rate;
    static double& elapsed;
    static double &_updateTime, &_renderTime, &_gameTime, &_systemTime;
    static double& _time;
    static double set_time(double value);
    static rt::Ref<Scene>& _scene;
    static rt::Ref<Scene>& _goto;
    static rt::Ref<Point>& camera;
    static rt::Ref<Tweener>& tweener;
    static rt::Ref<Entity>& entity;
    static double &_volume, &_pan;
    static rt::Ref<nme::media::SoundTransform>& _soundTransform;
    static int& _seed;
    static int& randomSeed;
    static rt::Ref<debug::Console>& _console;
    static rt::Function &log, &watch;
    static std::map<std::string, rt::Ref<nme::display::BitmapData>>& _bitmap;
    static rt::Ref<Point> &point, &point2, &zero;
    static rt::Ref<Rectangle>& rect;
    static rt::Ref<nme::geom::Matrix>& matrix;
    static rt::Ref<nme::display::Sprite>& sprite;

    // Scene switch, deferred to the engine's next step.
    static rt::Ref<Scene> get_scene();
    static rt::Ref<Scene> set_scene(const rt::Ref<Scene>& value);
    static rt::Ref<Scene> get_world();
    static rt::Ref<Scene> set_world(const rt::Ref<Scene>& value);
    static void swapScene();
    static bool gotoIsNull();

    static void resize(int width, int height);
    static void setCamera(double x = 0, double y = 0);
    static void resetCamera();

    static double get_volume();
    static double set_volume(double value);
    static double get_pan();
    static double set_pan(double value);

    static rt::Ref<debug::Console> get_console();
    static bool consoleEnabled();

    // Maths and geometry.
    static double clamp(double value, double min, double max);
    static int sign(double value);
    static double approach(double value, double target, double amount);
    static double lerp(double a, double b, double t = 1);
    static double round(double num, int precision = 0);
    static double scale(double value, double min, double max, double min2, double max2);
    static double scaleClamp(double value, double min, double max, double min2, double max2);
    static double angle(double x1, double y1, double x2, double y2);
    static void angleXY(const rt::Dynamic& object, double angle, double length = 1, double x = 0, double y = 0);
    static double angleDifference(double angle1, double angle2);
    static double distance(double x1, double y1, double x2 = 0, double y2 = 0);
    static double distanceSquared(double x1, double y1, double x2 = 0, double y2 = 0);
    static double distanceRects(double x1, double y1, double w1, double h1, double x2, double y2, double w2, double h2);
    static double distanceRectPoint(double px, double py, double rx, double ry, double rw, double rh);
    static void clampInRect(const rt::Dynamic& object, double x, double y, double width, double height, double margin = 0);
    static void anchorTo(const rt::Dynamic& object, const rt::Dynamic& anchor, double distance = 0);
    static void rotateAround(const rt::Dynamic& object, const rt::Dynamic& anchor, double angle = 0, bool relative = true);
    static void stepTowards(const rt::Dynamic& object, double x, double y, double distance = 1);

    // Colours.
    static int colorLerp(int fromColor = 0, int toColor = 0, double t = 1);
    static int getColorRGB(int r = 0, int g = 0, int b = 0);
    static int getColorHSV(double h, double s, double v);
    static int getRed(int color);
    static int getGreen(int color);
    static int getBlue(int color);
    static int convertColor(int color);

    // Randomness and lists.
    static double get_random();
    static int rand(int amount);
    static int get_randomSeed();
    static int set_randomSeed(double value);
    static void randomizeSeed();
    static rt::Dynamic choose(const rt::Dynamic& list);
    static void shuffle(const rt::Dynamic& a);
    static int indexOf(const rt::Dynamic& list, const rt::Dynamic& value);
    static rt::Dynamic next(const rt::Dynamic& current, const rt::Dynamic& options, bool loop = true);
    static rt::Dynamic prev(const rt::Dynamic& current, const rt::Dynamic& options, bool loop = true);
    static rt::Dynamic swap(const rt::Dynamic& current, const rt::Dynamic& a, const rt::Dynamic& b);
    static void clear(const rt::Dynamic& array);
    static rt::Ref<rt::Array> frames(int from, int to, int skip = 0);
    static double timeFlag();

    // Tweens. `options` may hold "delay", "type", "complete", "ease" and "tweener"; with a delay the
    // tween is made when an alarm of that delay fires, and null is returned.
    static rt::Ref<tweens::misc::MultiVarTween> tween(const rt::Dynamic& object, const rt::Dynamic& values,
                                                      double duration, const rt::Dynamic& options = {});
    static rt::Ref<tweens::misc::Alarm> alarm(double delay, const rt::Function& complete,
                                              const rt::Ref<TweenType>& type = nullptr,
                                              const rt::Ref<Tweener>& tweener = nullptr);

    // Bitmaps.
    static rt::Ref<nme::display::BitmapData> getBitmap(const rt::Dynamic& source);
    static rt::Ref<nme::display::BitmapData> createBitmap(int width, int height, bool transparent = false, int color = 0);

private:
    // `tween` without the delay: makes, starts and attaches the tween.
    static rt::Ref<tweens::misc::MultiVarTween> startTween(const rt::Dynamic& object, const rt::Dynamic& values,
                                                           double duration, const rt::Dynamic& options);
};

}  // namespace com::brimlet
