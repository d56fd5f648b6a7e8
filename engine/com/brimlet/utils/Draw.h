#pragma once
// Immediate drawing for debugging and quick visuals. Pixel functions write the target bitmap
// directly; vector functions draw into the shared scratch sprite (Brim.sprite) and copy it into the
// target with `blend`. Coordinates are moved by the camera. Colours are 0xAARRGGBB: pixel functions
// draw them opaque; fills clear an alpha byte of 0xFF and take their opacity from `alpha`.
// Until a target is set (before the first BUFFER-mode frame, or in HARDWARE mode) nothing is drawn.

#include <string>

#include "rt/Reflect.h"

namespace nme::display {
class BitmapData;
class Graphics;
}  // namespace nme::display
namespace nme::geom {
class Matrix;
class Point;
class Rectangle;
}  // namespace nme::geom

namespace com::brimlet {
class Entity;
class Graphic;
}  // namespace com::brimlet

namespace com::brimlet::utils {

class Draw : public rt::Object {
    BRIM_CLASS(Draw, rt::Object)
private:
    // Engine-wide state in one struct; the static names refer into it. Its start-up value keeps
    // Brim's shared objects, so it starts after Brim's.
    struct State {
        rt::Dynamic blend;  // a blend mode name, or null to copy normally
        rt::Ref<nme::display::BitmapData> _target;
        rt::Ref<nme::geom::Point> _camera;
        rt::Ref<nme::display::Graphics> _graphics;  // Brim.sprite's
        rt::Ref<nme::geom::Rectangle> _rect;        // Brim.rect itself
        rt::Ref<nme::geom::Matrix> _matrix;
    };
    BRIM_STATE;

public:
    static inline rt::Dynamic& blend = state.blend;

    // A null camera draws with no offset.
    static void setTarget(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& camera = nullptr,
                          const rt::Dynamic& blend = {});
    // The screen bitmap being built, with the engine's camera (the object itself, so it follows).
    static void resetTarget();
    static void drawToScreen();

    static void line(int x1, int y1, int x2, int y2, int color = 0xFFFFFF);
    static void linePlus(int x1, int y1, int x2, int y2, int color = int(0xFF000000u), double alpha = 1,
                         double thickness = 1);
    static void rect(int x, int y, int width, int height, int color = 0xFFFFFF, double alpha = 1);
    static void circle(int x, int y, int radius, int color = 0xFFFFFF);
    static void circlePlus(int x, int y, double radius, int color = 0xFFFFFF, double alpha = 1, bool filled = true,
                           int thickness = 1);
    static void hitbox(const rt::Ref<Entity>& e, bool outlined = true, int color = 0xFFFFFF, double alpha = 1);
    static void curve(int x1, int y1, int x2, int y2, int x3, int y3, double thickness = 1, int color = 0,
                      double alpha = 1);
    // These two use the engine's camera, not the target's.
    static void graphic(const rt::Ref<Graphic>& g, int x = 0, int y = 0);
    static void entity(const rt::Ref<Entity>& e, int x = 0, int y = 0, bool offsetByEntity = false);
    // A new text graphic, drawn once and let go.
    static void text(const std::string& text, double x = 0, double y = 0, const rt::Dynamic& options = {});

private:
    static inline rt::Ref<nme::display::BitmapData>& _target = state._target;
    static inline rt::Ref<nme::geom::Point>& _camera = state._camera;
    static inline rt::Ref<nme::display::Graphics>& _graphics = state._graphics;
    static inline rt::Ref<nme::geom::Rectangle>& _rect = state._rect;
    static inline rt::Ref<nme::geom::Matrix>& _matrix = state._matrix;

    static bool hasTarget();
    // Fills `_rect` (x, y, width, height) of the target with the opaque colour.
    static void fill(double x, double y, double width, double height, int color);
    // A filled rectangle through the scratch sprite.
    static void vectorRect(double x, double y, double width, double height, int color, double alpha);
};

}  // namespace com::brimlet::utils
