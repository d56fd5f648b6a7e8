#pragma once

#include "nme/geom/Point.h"

namespace nme::geom {

// Affine transform: x' = a x + c y + tx, y' = b x + d y + ty.
class Matrix : public rt::Object {
    BRIM_CLASS(Matrix, rt::Object)
public:
    Matrix(double a_ = 1, double b_ = 0, double c_ = 0, double d_ = 1, double tx_ = 0, double ty_ = 0)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}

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
