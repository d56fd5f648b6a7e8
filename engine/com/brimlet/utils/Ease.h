#pragma once
// Easing functions: each maps a tween's linear progress t (0 to 1) to an eased progress. t is not
// clamped; values outside [0, 1] follow the same formulas.

#include "rt/Reflect.h"

namespace com::brimlet::utils {

class Ease : public rt::Object {
    BRIM_CLASS(Ease, rt::Object)
public:
    // Ends and centres of the bounce arcs.
    static constexpr double B1 = 1 / 2.75;
    static constexpr double B2 = 2 / 2.75;
    static constexpr double B3 = 1.5 / 2.75;
    static constexpr double B4 = 2.5 / 2.75;
    static constexpr double B5 = 2.25 / 2.75;
    static constexpr double B6 = 2.625 / 2.75;

    static double get_PI();
    // Half of pi, whatever the name says.
    static double get_PI2();
    static double get_EL();

    static double quadIn(double t);
    static double quadOut(double t);
    static double quadInOut(double t);
    static double cubeIn(double t);
    static double cubeOut(double t);
    static double cubeInOut(double t);
    static double quartIn(double t);
    static double quartOut(double t);
    static double quartInOut(double t);
    static double quintIn(double t);
    static double quintOut(double t);
    static double quintInOut(double t);
    static double sineIn(double t);
    static double sineOut(double t);
    static double sineInOut(double t);
    static double bounceIn(double t);
    static double bounceOut(double t);
    static double bounceInOut(double t);
    static double circIn(double t);
    static double circOut(double t);
    static double circInOut(double t);
    static double expoIn(double t);
    static double expoOut(double t);
    static double expoInOut(double t);
    static double backIn(double t);
    static double backOut(double t);
    static double backInOut(double t);

    // An ease function as a value, as tweens and their options hold it.
    static rt::Function function(double (*ease)(double)) { return rt::Function::ofFloat(ease); }
};

}  // namespace com::brimlet::utils
