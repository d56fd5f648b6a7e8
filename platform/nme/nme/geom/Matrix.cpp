/*
 * Implements the affine matrix and registers its six coefficients and its identity, rotate, scale,
 * translate, invert and clone methods for reflection. Each mutator computes all the new
 * coefficients from the old ones and writes them in one setTo call.
 */
#include "nme/geom/Matrix.h"

#include <cmath>

namespace nme::geom {

BRIM_REFLECT(Matrix, "nme.geom.Matrix") {
    r.field("a", &Matrix::a)
        .field("b", &Matrix::b)
        .field("c", &Matrix::c)
        .field("d", &Matrix::d)
        .field("tx", &Matrix::tx)
        .field("ty", &Matrix::ty)
        .method("identity", &Matrix::identity)
        .method("rotate", &Matrix::rotate)
        .method("scale", &Matrix::scale)
        .method("translate", &Matrix::translate)
        .method("invert", &Matrix::invert)
        .method("clone", &Matrix::clone)
        .constructor<double, double, double, double, double, double>({1.0, 0.0, 0.0, 1.0, 0.0, 0.0});
}

void Matrix::identity() { setTo(1, 0, 0, 1, 0, 0); }

void Matrix::setTo(double na, double nb, double nc, double nd, double ntx, double nty) {
    a = na;
    b = nb;
    c = nc;
    d = nd;
    tx = ntx;
    ty = nty;
}

// The columns (a,b), (c,d) and (tx,ty) are each rotated by the same angle, which acts after the
// current transform. Example: the identity rotated by pi/2 gives approximately a=0, b=1, c=-1,
// d=0.
void Matrix::rotate(double angle) {
    double cs = std::cos(angle), sn = std::sin(angle);
    setTo(a * cs - b * sn, a * sn + b * cs, c * cs - d * sn, c * sn + d * cs, tx * cs - ty * sn, tx * sn + ty * cs);
}

// The x terms (a, c, tx) are multiplied by sx and the y terms (b, d, ty) by sy, so translation
// scales too: tx 10 with sx 2 becomes 20.
void Matrix::scale(double sx, double sy) { setTo(a * sx, b * sy, c * sx, d * sy, tx * sx, ty * sy); }

// All six values are computed before setTo writes any of them, so m may be this same object.
void Matrix::concat(const Matrix& m) {
    setTo(a * m.a + b * m.c, a * m.b + b * m.d, c * m.a + d * m.c, c * m.b + d * m.d, tx * m.a + ty * m.c + m.tx,
          tx * m.b + ty * m.d + m.ty);
}

void Matrix::invert() {
    double det = a * d - b * c;
    if (det == 0) {
        // A singular transform has no inverse; collapse to the origin rather than produce NaN.
        setTo(0, 0, 0, 0, -tx, -ty);
        return;
    }
    // The linear part is inverted over the determinant, and the new translation is the old one
    // mapped through that inverse and negated. Example: a=d=2 with tx 4 inverts to a=d=0.5 and tx
    // -2.
    double na = d / det, nb = -b / det, nc = -c / det, nd = a / det;
    setTo(na, nb, nc, nd, -(na * tx + nc * ty), -(nb * tx + nd * ty));
}

// Returns a new Point and leaves p unchanged; p is dereferenced, so it must not be null.
rt::Ref<Point> Matrix::transformPoint(const rt::Ref<Point>& p) const {
    return rt::make<Point>(mapX(p->x, p->y), mapY(p->x, p->y));
}

std::string Matrix::toString() const {
    // Each coefficient is formatted through rt::Dynamic, so the text follows that type's number
    // formatting.
    auto f = [](double v) { return rt::Dynamic(v).toString(); };
    return "(a=" + f(a) + ", b=" + f(b) + ", c=" + f(c) + ", d=" + f(d) + ", tx=" + f(tx) + ", ty=" + f(ty) + ")";
}

}  // namespace nme::geom
