#pragma once
// Engine-wide state and helpers: all static, never instantiated.

#include <map>
#include <string>

#include "com/brimlet/EngineData.h"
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

private:
    // Every engine-wide variable lives in this one struct, so that a reset cannot miss one; the
    // static names below refer into it.
    struct State {
        int blackColor = 0;
        std::string defaultFont = EngineData::FONT;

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
    BRIM_STATE;

    // The engine runs the step: it seeds the generator, times the step, switches scenes and
    // updates the console. The console shows the step's timings and walks the current scene.
    friend class Engine;
    friend class debug::Console;

    static inline double &_updateTime = state._updateTime, &_renderTime = state._renderTime,
                         &_gameTime = state._gameTime, &_systemTime = state._systemTime;
    static inline double& _time = state._time;
    static inline rt::Ref<Scene>& _scene = state._scene;
    static inline rt::Ref<Scene>& _goto = state._goto;
    static inline double &_volume = state._volume, &_pan = state._pan;
    static inline rt::Ref<nme::media::SoundTransform>& _soundTransform = state._soundTransform;
    static inline int& _seed = state._seed;
    static inline rt::Ref<debug::Console>& _console = state._console;
    static inline std::map<std::string, rt::Ref<nme::display::BitmapData>>& _bitmap = state._bitmap;

public:
    // The engine-wide variables, by the names games use (Brim::width): references bound at compile
    // time into the state above, so a use is a direct access and a reset replaces them all at once.
    static inline int& blackColor = state.blackColor;
    static inline std::string& defaultFont = state.defaultFont;

    // Screen, window and platform.
    static inline int &width = state.width, &height = state.height;
    static inline double &halfWidth = state.halfWidth, &halfHeight = state.halfHeight;
    static inline int &windowWidth = state.windowWidth, &windowHeight = state.windowHeight;
    static inline rt::Ref<Rectangle>& bounds = state.bounds;
    static inline rt::Ref<Screen>& screen = state.screen;
    static inline rt::Ref<nme::display::BitmapData>& buffer = state.buffer;
    static inline int& renderMode = state.renderMode;
    static inline rt::Ref<nme::display::Stage>& stage = state.stage;
    static inline rt::Ref<Engine>& engine = state.engine;
    static inline rt::Ref<rt::Array>& orientations = state.orientations;
    static inline bool& focused = state.focused;

    // Timing, written by the engine.
    static inline bool& fixed = state.fixed;
    static inline double& assignedFrameRate = state.assignedFrameRate;
    static inline double& frameRate = state.frameRate;
    static inline double& rate = state.rate;
    static inline double& elapsed = state.elapsed;
    static double set_time(double value);

    // Camera, shared objects, random generator and console.
    static inline rt::Ref<Point>& camera = state.camera;
    static inline rt::Ref<Tweener>& tweener = state.tweener;
    static inline rt::Ref<Entity>& entity = state.entity;
    static inline int& randomSeed = state.randomSeed;
    static inline rt::Function &log = state.log, &watch = state.watch;
    static inline rt::Ref<Point> &point = state.point, &point2 = state.point2, &zero = state.zero;
    static inline rt::Ref<Rectangle>& rect = state.rect;
    static inline rt::Ref<nme::geom::Matrix>& matrix = state.matrix;
    static inline rt::Ref<nme::display::Sprite>& sprite = state.sprite;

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
    static void clampInRect(const rt::Dynamic& object, double x, double y, double rectWidth, double rectHeight,
                            double margin = 0);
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
