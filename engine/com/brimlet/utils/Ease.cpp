/*
 * Implements the easing curves declared in Ease.h and registers them, the bounce constants and the
 * three computed constants with the reflection system so scripts can reach them by name. Each
 * curve is a pure function of t. For every family the Out curve equals 1 - In(1 - t), and the
 * InOut curve joins a half-scaled In on the first half to a half-scaled Out on the second, so each
 * InOut gives 0.5 at t = 0.5. Bounce is the exception in construction only: its Out curve is the
 * shared helper and In and InOut are built from it.
 */
#include "com/brimlet/utils/Ease.h"

#include <cmath>

namespace com::brimlet::utils {

BRIM_REFLECT(Ease, "com.brimlet.utils.Ease") {
    r.staticField("B1", &Ease::B1)
        .staticField("B2", &Ease::B2)
        .staticField("B3", &Ease::B3)
        .staticField("B4", &Ease::B4)
        .staticField("B5", &Ease::B5)
        .staticField("B6", &Ease::B6)
        .staticProperty("PI", &Ease::get_PI)
        .staticProperty("PI2", &Ease::get_PI2)
        .staticProperty("EL", &Ease::get_EL)
        .staticMethod("quadIn", &Ease::quadIn)
        .staticMethod("quadOut", &Ease::quadOut)
        .staticMethod("quadInOut", &Ease::quadInOut)
        .staticMethod("cubeIn", &Ease::cubeIn)
        .staticMethod("cubeOut", &Ease::cubeOut)
        .staticMethod("cubeInOut", &Ease::cubeInOut)
        .staticMethod("quartIn", &Ease::quartIn)
        .staticMethod("quartOut", &Ease::quartOut)
        .staticMethod("quartInOut", &Ease::quartInOut)
        .staticMethod("quintIn", &Ease::quintIn)
        .staticMethod("quintOut", &Ease::quintOut)
        .staticMethod("quintInOut", &Ease::quintInOut)
        .staticMethod("sineIn", &Ease::sineIn)
        .staticMethod("sineOut", &Ease::sineOut)
        .staticMethod("sineInOut", &Ease::sineInOut)
        .staticMethod("bounceIn", &Ease::bounceIn)
        .staticMethod("bounceOut", &Ease::bounceOut)
        .staticMethod("bounceInOut", &Ease::bounceInOut)
        .staticMethod("circIn", &Ease::circIn)
        .staticMethod("circOut", &Ease::circOut)
        .staticMethod("circInOut", &Ease::circInOut)
        .staticMethod("expoIn", &Ease::expoIn)
        .staticMethod("expoOut", &Ease::expoOut)
        .staticMethod("expoInOut", &Ease::expoInOut)
        .staticMethod("backIn", &Ease::backIn)
        .staticMethod("backOut", &Ease::backOut)
        .staticMethod("backInOut", &Ease::backInOut);
}

namespace {

// BACK1 is BACK + 1 so that backIn(1) = 1 * (2.70158 - 1.70158) = 1. Between 0 and 1 the curve
// dips below zero first, e.g. backIn(0.5) = 0.25 * (1.35079 - 1.70158) ≈ -0.088.
constexpr double PI = 3.141592653589793;
constexpr double BACK = 1.70158;
constexpr double BACK1 = 2.70158;  // BACK + 1

// The four parabolas of the bounce family, tested in order.
double bounce(double x) {
    // 7.5625 is 2.75 squared, so each arc reaches exactly 1 where one range ends and the next
    // begins. For example, the first arc gives 7.5625 * B1² = 1 at x = B1. The last arc gives
    // 7.5625 * (0.125 / 2.75)² + 0.984375 = 0.015625 + 0.984375 = 1 at x = 1. The lower arcs peak
    // at 0.75, 0.9375 and 0.984375.
    if (x < Ease::B1) return 7.5625 * x * x;
    if (x < Ease::B2) return 7.5625 * (x - Ease::B3) * (x - Ease::B3) + 0.75;
    if (x < Ease::B4) return 7.5625 * (x - Ease::B5) * (x - Ease::B5) + 0.9375;
    return 7.5625 * (x - Ease::B6) * (x - Ease::B6) + 0.984375;
}

}  // namespace

double Ease::get_PI() { return PI; }
double Ease::get_PI2() { return PI / 2; }
double Ease::get_EL() { return 2 * PI / 0.45; }

double Ease::quadIn(double t) { return t * t; }
double Ease::quadOut(double t) { return -t * (t - 2); }
double Ease::quadInOut(double t) {
    // The halves meet at 0.5, because 0.5² * 2 = 0.5 and 1 - (-0.5)² * 2 = 0.5.
    if (t <= 0.5) return t * t * 2;
    double u = t - 1;
    return 1 - u * u * 2;
}

double Ease::cubeIn(double t) { return t * t * t; }
double Ease::cubeOut(double t) {
    double u = t - 1;
    return 1 + u * u * u;
}
double Ease::cubeInOut(double t) {
    if (t <= 0.5) return t * t * t * 4;
    double u = t - 1;
    return 1 + u * u * u * 4;
}

double Ease::quartIn(double t) { return t * t * t * t; }
double Ease::quartOut(double t) {
    double u = t - 1;
    return 1 - u * u * u * u;
}
double Ease::quartInOut(double t) {
    if (t <= 0.5) return t * t * t * t * 8;
    // v runs from -1 to 0 over the second half, so this gives 0.5 at t = 0.5 and 1 at t = 1.
    double v = t * 2 - 2;
    return (1 - v * v * v * v) * 0.5 + 0.5;
}

double Ease::quintIn(double t) { return t * t * t * t * t; }
double Ease::quintOut(double t) {
    double u = t - 1;
    return u * u * u * u * u + 1;
}
double Ease::quintInOut(double t) {
    double w = t * 2;
    // At t = 0.5, w = 1 takes the second branch: d = -1, giving (-1 + 2) * 0.5 = 0.5.
    if (w < 1) return w * w * w * w * w * 0.5;
    double d = w - 2;
    return (d * d * d * d * d + 2) * 0.5;
}

double Ease::sineIn(double t) { return 1 - std::cos(t * get_PI2()); }
double Ease::sineOut(double t) { return std::sin(t * get_PI2()); }
double Ease::sineInOut(double t) { return -std::cos(t * PI) * 0.5 + 0.5; }

double Ease::bounceIn(double t) { return 1 - bounce(1 - t); }
double Ease::bounceOut(double t) { return bounce(t); }
double Ease::bounceInOut(double t) {
    if (t < 0.5) return (1 - bounce(1 - t * 2)) * 0.5;
    return bounce(t * 2 - 1) * 0.5 + 0.5;
}

// std::sqrt returns NaN once 1 - t * t is negative, so the circ curves give NaN for t beyond about
// ±1 (circInOut's first half already past |t| > 0.5 on the negative side).
double Ease::circIn(double t) { return -(std::sqrt(1 - t * t) - 1); }
double Ease::circOut(double t) {
    double u = t - 1;
    return std::sqrt(1 - u * u);
}
double Ease::circInOut(double t) {
    if (t <= 0.5) return (std::sqrt(1 - t * t * 4) - 1) * -0.5;
    double v = t * 2 - 2;
    return (std::sqrt(1 - v * v) + 1) * 0.5;
}

// The expo curves never reach their ends exactly: expoIn(0) = 2^-10 ≈ 0.00098 and expoOut(1) = 1 -
// 2^-10.
double Ease::expoIn(double t) { return std::pow(2.0, 10 * (t - 1)); }
double Ease::expoOut(double t) { return 1 - std::pow(2.0, -10 * t); }
double Ease::expoInOut(double t) {
    if (t < 0.5) return std::pow(2.0, 10 * (t * 2 - 1)) * 0.5;
    return (2 - std::pow(2.0, -10 * (t * 2 - 1))) * 0.5;
}

double Ease::backIn(double t) { return t * t * (BACK1 * t - BACK); }
double Ease::backOut(double t) {
    double u = t - 1;
    return 1 - u * u * (-BACK1 * u - BACK);
}
double Ease::backInOut(double t) {
    double w = t * 2;
    // The first half mirrors backIn scaled by 0.5. At w = 1 the second branch gives d = -1 and (1
    // - (2.70158 - 1.70158)) * 0.5 + 0.5 = 0.5.
    if (w < 1) return w * w * (BACK1 * w - BACK) * 0.5;
    double d = w - 2;
    return (1 - d * d * (-BACK1 * d - BACK)) * 0.5 + 0.5;
}

}  // namespace com::brimlet::utils
