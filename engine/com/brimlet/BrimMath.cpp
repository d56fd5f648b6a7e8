// Brim: maths and geometry helpers.

#include <cmath>

#include "com/brimlet/Brim.h"
#include "nme/geom/Point.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace com::brimlet {

using nme::geom::Point;

namespace {
constexpr double PI = 3.141592653589793;
}  // namespace

// ---- Maths and geometry -------------------------------------------------------------------------

double Brim::clamp(double value, double min, double max) {
    // Reversed bounds swap roles: clamp(12, 10, 0) gives 10 and clamp(-3, 10, 0) gives 0. Equal
    // bounds also take this path, so clamp(3, 2, 2) gives 2.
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

// Moves by amount and snaps once within amount of the target, so it never overshoots: (0, 10, 3)
// gives 3 and (9, 10, 3) gives 10.
double Brim::approach(double value, double target, double amount) {
    if (value < target - amount) return value + amount;
    if (value > target + amount) return value - amount;
    return target;
}

double Brim::lerp(double a, double b, double t) { return a + (b - a) * t; }

// Scales by 10^precision and rounds halves upward via floor(x + 0.5): round(3.14159, 2) takes
// 314.659 to 314, then returns 3.14; -2.5 rounds to -2.
double Brim::round(double num, int precision) {
    double p = std::pow(10.0, precision);
    return rt::toInt(std::floor(num * p + 0.5)) / p;
}

// Linear map from [min, max] to [min2, max2]: scale(5, 0, 10, 100, 200) gives 150.
double Brim::scale(double value, double min, double max, double min2, double max2) {
    return min2 + ((value - min) / (max - min)) * (max2 - min2);
}

// Limits the result to the output range, whichever of its ends is larger.
double Brim::scaleClamp(double value, double min, double max, double min2, double max2) {
    value = scale(value, min, max, min2, max2);
    return max2 > min2 ? (value < min2 ? min2 : (value > max2 ? max2 : value))
                       : (value < max2 ? max2 : (value > min2 ? min2 : value));
}

// Result is in degrees in [0, 360): (0,0) to (0,-1) gives atan2 -90, which becomes 270.
double Brim::angle(double x1, double y1, double x2, double y2) {
    double a = std::atan2(y2 - y1, x2 - x1) * 180 / PI;
    return a < 0 ? a + 360 : a;
}

void Brim::angleXY(const rt::Dynamic& object, double angle, double length, double x, double y) {
    angle *= PI / 180;
    rt::setProperty(object, "x", std::cos(angle) * length + x);
    rt::setProperty(object, "y", std::sin(angle) * length + y);
}

// Result is in [-180, 180]: angles 10 and 350 give d = 340, which becomes -20. fmod keeps the
// sign, so 1000 becomes 280 and then -80.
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

// Gap between the nearest edges; if the rects overlap on one axis, only the other axis counts.
// (0,0,10,10) and (15,0,10,10) give 15 - 10 = 5. Corner gaps are signed, but squaring removes the
// sign.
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

// Edges are inclusive, so a point on the border gives 0.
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
    // The margin shrinks the rect on every side; if it exceeds half the size, clamp's
    // reversed-bounds branch still returns a bound.
    rt::setProperty(object, "x", clamp(rt::getProperty(object, "x").asFloat(), x + margin, x + rectWidth - margin));
    rt::setProperty(object, "y", clamp(rt::getProperty(object, "y").asFloat(), y + margin, y + rectHeight - margin));
}

void Brim::anchorTo(const rt::Dynamic& object, const rt::Dynamic& anchor, double distance) {
    double ax = rt::getProperty(anchor, "x").asFloat(), ay = rt::getProperty(anchor, "y").asFloat();
    // Builds the offset from the anchor in the shared point, and shortens it to distance only when
    // it is longer.
    point->x = rt::getProperty(object, "x").asFloat() - ax;
    point->y = rt::getProperty(object, "y").asFloat() - ay;
    if (point->get_length() > distance) point->normalize(distance);
    rt::setProperty(object, "x", ax + point->x);
    rt::setProperty(object, "y", ay + point->y);
}

void Brim::rotateAround(const rt::Dynamic& object, const rt::Dynamic& anchor, double angleDeg, bool relative) {
    double ax = rt::getProperty(anchor, "x").asFloat(), ay = rt::getProperty(anchor, "y").asFloat();
    double ox = rt::getProperty(object, "x").asFloat(), oy = rt::getProperty(object, "y").asFloat();
    // With relative set, angleDeg is an offset from the current bearing. The radius is kept:
    // anchor (0,0), object (10,0) and 90 give about (0, 10).
    if (relative) angleDeg += angle(ax, ay, ox, oy);
    double r = distance(ax, ay, ox, oy);
    rt::setProperty(object, "x", ax + std::cos(angleDeg * PI / 180) * r);
    rt::setProperty(object, "y", ay + std::sin(angleDeg * PI / 180) * r);
}

void Brim::stepTowards(const rt::Dynamic& object, double x, double y, double distance) {
    double ox = rt::getProperty(object, "x").asFloat(), oy = rt::getProperty(object, "y").asFloat();
    point->x = x - ox;
    point->y = y - oy;
    // Snaps onto the target when it is within distance, so the object never overshoots.
    if (point->get_length() <= distance) {
        rt::setProperty(object, "x", x);
        rt::setProperty(object, "y", y);
        return;
    }
    point->normalize(distance);
    rt::setProperty(object, "x", ox + point->x);
    rt::setProperty(object, "y", oy + point->y);
}

}  // namespace com::brimlet
