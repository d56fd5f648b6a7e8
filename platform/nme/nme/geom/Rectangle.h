/*
 * Declares a rectangle stored as a corner plus a size. The edge getters derive right and bottom
 * from these, and a negative width or height is stored as given.
 */
#pragma once

#include "rt/Reflect.h"

namespace nme::geom {

class Rectangle : public rt::Object {
    BRIM_CLASS(Rectangle, rt::Object)
public:
    Rectangle(double x_ = 0, double y_ = 0, double width_ = 0, double height_ = 0) : x(x_), y(y_), width(width_), height(height_) {}

    double x;
    double y;
    double width;
    double height;

    double get_left() const { return x; }
    double get_top() const { return y; }
    double get_right() const { return x + width; }
    double get_bottom() const { return y + height; }
    // A zero, negative or NaN width or height counts as empty, because the test negates the check
    // that both are positive.
    bool isEmpty() const { return !(width > 0 && height > 0); }
    // Left and top edges inside, right and bottom outside.
    bool contains(double px, double py) const { return px >= x && py >= y && px < x + width && py < y + height; }
    // Overlap of positive area.
    bool intersects(const rt::Ref<Rectangle>& o) const;
    // Returns a new rectangle; neither this nor o is changed.
    rt::Ref<Rectangle> intersection(const rt::Ref<Rectangle>& o) const;
    void setTo(double nx, double ny, double w, double h) {
        x = nx;
        y = ny;
        width = w;
        height = h;
    }
    rt::Ref<Rectangle> clone() const { return rt::make<Rectangle>(x, y, width, height); }
    std::string toString() const override;
};

}  // namespace nme::geom
