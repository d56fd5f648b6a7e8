/*
 * Immediate drawing onto a target bitmap, offset by a camera point. Pixel routines (line, circle,
 * opaque rects and outlines) write into the BitmapData directly. Vector routines (linePlus,
 * circlePlus, curve, translucent or blended rects) draw into one shared Graphics, which is cleared
 * first and then drawn onto the target through Brim's sprite with the current blend mode.
 * setTarget and resetTarget choose target and camera; the drawing calls return early unless both
 * are set, entity through graphic.
 */
#include "com/brimlet/utils/Draw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Graphic.h"
#include "com/brimlet/graphics/Text.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/LineScaleMode.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/Numbers.h"

namespace com::brimlet::utils {

using nme::display::BitmapData;
using nme::geom::Point;

// After Brim's, whose shared objects it keeps.
BRIM_STATE_START(Draw, 110) {
    State s;
    // The Graphics is that of Brim's sprite, so drawToScreen drawing the sprite renders whatever
    // was just put into it.
    if (Brim::sprite) s._graphics = Brim::sprite->get_graphics();
    // The rectangle object is Brim's own, shared, and fill overwrites it on each call.
    s._rect = Brim::rect;
    s._matrix = rt::make<nme::geom::Matrix>();
    return s;
}

BRIM_REFLECT(Draw, "com.brimlet.utils.Draw") {
    // The default colour for line, rect, circle, circlePlus and hitbox.
    const rt::Dynamic white = 0xFFFFFF;
    r.staticField("blend", &Draw::blend)
        .staticField("_target", &Draw::_target)
        .staticField("_camera", &Draw::_camera)
        .staticField("_graphics", &Draw::_graphics, rt::readOnly)
        .staticField("_rect", &Draw::_rect, rt::readOnly)
        .staticField("_matrix", &Draw::_matrix, rt::readOnly)
        .staticMethod("setTarget", &Draw::setTarget, {rt::Dynamic(), rt::Dynamic()})
        .staticMethod("resetTarget", &Draw::resetTarget)
        .staticMethod("drawToScreen", &Draw::drawToScreen)
        .staticMethod("line", &Draw::line, {white})
        .staticMethod("linePlus", &Draw::linePlus, {int(0xFF000000u), 1.0, 1.0})
        .staticMethod("rect", &Draw::rect, {white, 1.0})
        .staticMethod("circle", &Draw::circle, {white})
        .staticMethod("circlePlus", &Draw::circlePlus, {white, 1.0, true, 1})
        .staticMethod("hitbox", &Draw::hitbox, {true, white, 1.0})
        .staticMethod("curve", &Draw::curve, {1.0, 0, 1.0})
        .staticMethod("graphic", &Draw::graphic, {0, 0})
        .staticMethod("entity", &Draw::entity, {0, 0, false})
        .staticMethod("text", &Draw::text, {0.0, 0.0, rt::Dynamic()});
}

namespace {

// Forces the alpha byte to 0xFF, e.g. 0xFF0000 becomes 0xFFFF0000.
int opaque(int color) { return int(std::uint32_t(color) | 0xFF000000u); }

// An alpha byte of 0xFF is cleared; the fill's opacity comes from its alpha argument.
int fillColor(int color) {
    std::uint32_t c = std::uint32_t(color);
    // Example: 0xFF336699 becomes 0x336699, while 0x80336699 is returned unchanged.
    return (c >> 24) == 0xFF ? int(c & 0xFFFFFFu) : color;
}

// Coordinates in 64 bits, so that no sum overflows; the target ignores pixels outside it.
void plot(BitmapData& target, std::int64_t x, std::int64_t y, int color) {
    if (x < 0 || y < 0 || x >= target.get_width() || y >= target.get_height()) return;
    target.setPixel32(int(x), int(y), color);
}

// Moved by the camera, clamped into [0, size - 1] and truncated.
int clampInto(double v, int size) { return rt::toInt(std::max(0.0, std::min(double(size - 1), v))); }

}  // namespace

bool Draw::hasTarget() { return _target && _camera; }

void Draw::setTarget(const rt::Ref<BitmapData>& target, const rt::Ref<Point>& camera, const rt::Dynamic& blendMode) {
    _target = target;
    // A null camera falls back to Brim::zero, so nothing is offset.
    _camera = camera ? camera : Brim::zero;
    blend = blendMode;
}

void Draw::resetTarget() {
    _target = Brim::buffer;
    _camera = Brim::camera;
    // A null blend makes drawToScreen pass an empty mode name.
    blend = nullptr;
}

void Draw::drawToScreen() {
    if (!hasTarget()) return;
    // Renders Brim's sprite, holding the shapes just drawn into `_graphics`, onto the target.
    _target->draw(Brim::sprite, nullptr, nullptr, blend.isNull() ? std::string() : blend.toString());
}

void Draw::line(int x1, int y1, int x2, int y2, int color) {
    if (!hasTarget()) return;
    BitmapData& t = *_target;
    color = opaque(color);
    // The spans come from the unclamped ends, in double so the subtraction cannot overflow; they
    // choose the case and the slope.
    double dx = std::abs(double(x2) - double(x1));
    double dy = std::abs(double(y2) - double(y1));
    int w = t.get_width(), h = t.get_height();
    // Ends are moved by the camera and then clamped, so a line running off the target is squeezed
    // onto its edge pixels rather than cut. Example: width 100 and x2 - camera 150 gives 99.
    int X1 = clampInto(x1 - _camera->x, w), Y1 = clampInto(y1 - _camera->y, h);
    int X2 = clampInto(x2 - _camera->x, w), Y2 = clampInto(y2 - _camera->y, h);

    if (dx == 0 && dy == 0) {
        plot(t, X1, Y1, color);
        return;
    }
    // The straight cases test before they step: ends clamped onto one pixel draw just that pixel.
    if (dx == 0) {
        int sy = Y2 > Y1 ? 1 : -1;
        for (; Y1 != Y2; Y1 += sy) plot(t, X1, Y1, color);
        plot(t, X2, Y2, color);
        return;
    }
    if (dy == 0) {
        int sx = X2 > X1 ? 1 : -1;
        for (; X1 != X2; X1 += sx) plot(t, X1, Y1, color);
        plot(t, X2, Y2, color);
        return;
    }
    // The minor coordinate follows the given slope, so after clamping it may jump at the last pixel.
    int sx = X2 > X1 ? 1 : -1, sy = Y2 > Y1 ? 1 : -1;
    // e starts at 0.5, so the minor coordinate rounds to the nearest step. Example: (0,0) to (4,2)
    // has slope 0.5 and plots (0,0), (1,1), (2,1), (3,2), then (4,2).
    double e = 0.5;
    std::int64_t x = X1, y = Y1;
    if (dx > dy) {
        double slope = dy / dx;
        // The loop stops on the major coordinate alone; the last plot below puts the exact clamped
        // end.
        while (x != X2) {
            plot(t, x, y, color);
            e += slope;
            x += sx;
            if (e >= 1) {
                y += sy;
                e -= 1;
            }
        }
    } else {
        double slope = dx / dy;
        while (y != Y2) {
            plot(t, x, y, color);
            e += slope;
            y += sy;
            if (e >= 1) {
                x += sx;
                e -= 1;
            }
        }
    }
    plot(t, X2, Y2, color);
}

void Draw::linePlus(int x1, int y1, int x2, int y2, int color, double alpha, double thickness) {
    if (!hasTarget()) return;
    // Cleared first so shapes from an earlier call are not drawn again.
    _graphics->clear();
    // Thickness is not scaled with the sprite, and pixel hinting is off.
    _graphics->lineStyle(thickness, color, alpha, false, nme::display::LineScaleMode::NONE);
    _graphics->moveTo(x1 - _camera->x, y1 - _camera->y);
    _graphics->lineTo(x2 - _camera->x, y2 - _camera->y);
    drawToScreen();
}

// Fills the target with no check of its own: every caller has already checked the target.
void Draw::fill(double x, double y, double width, double height, int color) {
    _rect->x = x;
    _rect->y = y;
    _rect->width = width;
    _rect->height = height;
    _target->fillRect(_rect, opaque(color));
}

void Draw::vectorRect(double x, double y, double width, double height, int color, double alpha) {
    _graphics->clear();
    _graphics->beginFill(fillColor(color), alpha);
    _graphics->drawRect(x, y, width, height);
    drawToScreen();
}

void Draw::rect(int x, int y, int width, int height, int color, double alpha) {
    if (!hasTarget()) return;
    // The direct fill is used only when fully opaque and unblended, since fillRect sets pixels
    // outright; anything else goes through the vector path.
    if (alpha >= 1 && blend.isNull()) fill(x - _camera->x, y - _camera->y, width, height, color);
    else vectorRect(x - _camera->x, y - _camera->y, width, height, color, alpha);
}

void Draw::circle(int x, int y, int radius, int color) {
    if (!hasTarget()) return;
    BitmapData& t = *_target;
    color = opaque(color);
    // The camera is truncated before subtracting, and the sums use 64 bits so adding the radius
    // cannot overflow.
    std::int64_t X = std::int64_t(x) - rt::toInt(_camera->x), Y = std::int64_t(y) - rt::toInt(_camera->y);
    std::int64_t r = radius;
    // Midpoint circle: f is the decision value and ddx, ddy its running increments. Example:
    // radius 2 plots the four axis points, then (±1, ±2) and (±2, ±1). Radius 0 plots one pixel
    // and skips the loop.
    std::int64_t f = 1 - r, ddx = 1, ddy = -2 * r, cx = 0, cy = r;
    plot(t, X, Y + r, color);
    plot(t, X, Y - r, color);
    plot(t, X + r, Y, color);
    plot(t, X - r, Y, color);
    while (cx < cy) {
        if (f >= 0) {
            cy -= 1;
            ddy += 2;
            f += ddy;
        }
        cx += 1;
        ddx += 2;
        f += ddx;
        plot(t, X + cx, Y + cy, color);
        plot(t, X - cx, Y + cy, color);
        plot(t, X + cx, Y - cy, color);
        plot(t, X - cx, Y - cy, color);
        plot(t, X + cy, Y + cx, color);
        plot(t, X - cy, Y + cx, color);
        plot(t, X + cy, Y - cx, color);
        plot(t, X - cy, Y - cx, color);
    }
}

void Draw::circlePlus(int x, int y, double radius, int color, double alpha, bool filled, int thickness) {
    if (!hasTarget()) return;
    _graphics->clear();
    // The alpha byte is dropped; opacity comes from `alpha`.
    int c = color & 0xFFFFFF;
    if (filled) {
        _graphics->beginFill(c, alpha);
        _graphics->drawCircle(x - _camera->x, y - _camera->y, radius);
        _graphics->endFill();
    } else {
        _graphics->lineStyle(thickness, c, alpha);
        _graphics->drawCircle(x - _camera->x, y - _camera->y, radius);
    }
    drawToScreen();
}

void Draw::hitbox(const rt::Ref<Entity>& e, bool outlined, int color, double alpha) {
    if (!hasTarget() || !e) return;
    // The box's top-left is the entity's position minus its origin, moved by the camera.
    double left = e->x - e->originX - _camera->x, top = e->y - e->originY - _camera->y;
    double width = e->width, height = e->height;
    if (outlined) {
        // The outline is truncated to whole pixels and drawn as four strips one pixel wide; the
        // corners are filled twice.
        double x = rt::toInt(left), y = rt::toInt(top);
        fill(x, y, width, 1, color);
        fill(x, y + height - 1, width, 1, color);
        fill(x, y, 1, height, color);
        fill(x + width - 1, y, 1, height, color);
    } else if (alpha >= 1 && blend.isNull()) {
        fill(left, top, width, height, color);
    } else {
        vectorRect(left, top, width, height, color, alpha);
    }
}

void Draw::curve(int x1, int y1, int x2, int y2, int x3, int y3, double thickness, int color, double alpha) {
    if (!hasTarget()) return;
    _graphics->clear();
    _graphics->lineStyle(thickness, color, alpha);
    _graphics->moveTo(x1 - _camera->x, y1 - _camera->y);
    _graphics->curveTo(x2 - _camera->x, y2 - _camera->y, x3 - _camera->x, y3 - _camera->y);
    drawToScreen();
}

void Draw::graphic(const rt::Ref<Graphic>& g, int x, int y) {
    if (!hasTarget() || !g || !g->visible) return;
    // A relative graphic is placed at the given point, any other at (0, 0). The camera passed is
    // Brim's, not `_camera`.
    Brim::point->x = g->relative ? x : 0;
    Brim::point->y = g->relative ? y : 0;
    Brim::point2->x = Brim::camera->x;
    Brim::point2->y = Brim::camera->y;
    g->render(_target, Brim::point, Brim::point2);
}

void Draw::entity(const rt::Ref<Entity>& e, int x, int y, bool offsetByEntity) {
    // There is no target check here; graphic makes it.
    if (!e || !e->visible) return;
    rt::Ref<Graphic> g = e->get_graphic();
    if (!g) return;
    // The entity's position is added before truncating, e.g. x 3 with e->x 10.6 gives 13.
    if (offsetByEntity) graphic(g, rt::toInt(x + e->x), rt::toInt(y + e->y));
    else graphic(g, x, y);
}

void Draw::text(const std::string& text, double x, double y, const rt::Dynamic& options) {
    if (!hasTarget()) return;
    // A temporary Text is made for every call.
    auto t = rt::make<graphics::Text>(text, x, y, 0, 0, options);
    t->render(_target, Brim::zero, _camera);
    // In the hardware path the text's field joined its layer's sprite; nothing else would take it out.
    t->destroy();
}

}  // namespace com::brimlet::utils
