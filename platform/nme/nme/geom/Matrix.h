#pragma once

#include "nme/geom/Point.h"

namespace nme::geom {

// Affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
class Matrix : public rt::Object {
    BRIM_CLASS(Matrix, rt::Object)
public:
    Matrix(double a = 1, double b = 0, double c = 0, double d = 1, double tx = 0, double ty = 0)
        : a(a), b(b), c(c), d(d), tx(tx), ty(ty) {}

    double a, b, c, d, tx, ty;

    void identity();
    // Rotation by `angle` radians, applied after the current transform (translation included).
    void rotate(double angle);
    // Scaling applied after the current transform (translation included).
    void scale(double sx, double sy);
    void translate(double dx, double dy) {
        tx += dx;
        ty += dy;
    }
    // This transform followed by `m`.
    void concat(const Matrix& m);
    void invert();
    void setTo(double na, double nb, double nc, double nd, double ntx, double nty);
    void copyFrom(const Matrix& m) { setTo(m.a, m.b, m.c, m.d, m.tx, m.ty); }
    rt::Ref<Matrix> clone() const { return rt::make<Matrix>(a, b, c, d, tx, ty); }
    rt::Ref<Point> transformPoint(const rt::Ref<Point>& p) const;
    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }
    std::string toString() const override;
};

}  // namespace nme::geom
