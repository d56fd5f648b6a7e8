#pragma once
// Placements (display::Affine) as cairo takes them.

#include <cairo.h>

#include <cmath>

#include "nme/display/DisplayObject.h"
#include "nme/geom/Matrix.h"

namespace nme::render {

inline cairo_matrix_t toCairo(const display::Affine& m) {
    cairo_matrix_t c;
    cairo_matrix_init(&c, m.a, m.b, m.c, m.d, m.tx, m.ty);
    return c;
}

inline bool finiteAffine(const display::Affine& m) {
    return std::isfinite(m.a) && std::isfinite(m.b) && std::isfinite(m.c) && std::isfinite(m.d) &&
           std::isfinite(m.tx) && std::isfinite(m.ty);
}

// Cairo refuses a matrix it cannot invert, and its context then draws nothing more.
inline bool cairoInvertible(const display::Affine& m) {
    const double det = m.a * m.d - m.b * m.c;
    return std::isfinite(det) && det != 0;
}

inline display::Affine fromMatrix(const geom::Matrix* m) {
    if (!m) return {};
    return {m->a, m->b, m->c, m->d, m->tx, m->ty};
}

}  // namespace nme::render
