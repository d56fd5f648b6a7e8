/*
 * Provides the transform, bounds, hit-testing and event dispatch shared by display objects. Each
 * object keeps scale and rotation alongside an affine _m. The scale and rotation setters rebuild
 * the linear part of _m, while setAffine derives scale and rotation back from a whole matrix.
 * Stage-space positions come from concatenatedAffine(), which composes _m with each ancestor's
 * matrix; the mouse, bounds and hit tests apply it or its inverse. Bounds start from the virtual
 * contentBounds(), are boxed through an affine and intersected with the mask's bounds.
 * dispatchEvent runs capture from the root down, then the target, then bubbling back up.
 */
#include "nme/display/DisplayObject.h"

#include <cmath>
#include <vector>

#include "nme/core/Platform.h"
#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/InteractiveObject.h"
#include "nme/display/Stage.h"
#include "nme/geom/Transform.h"

namespace nme::display {

BRIM_REFLECT(DisplayObject, "nme.display.DisplayObject") {
    r.field("name", &DisplayObject::name)
        .property("x", &DisplayObject::get_x, &DisplayObject::set_x)
        .property("y", &DisplayObject::get_y, &DisplayObject::set_y)
        .property("scaleX", &DisplayObject::get_scaleX, &DisplayObject::set_scaleX)
        .property("scaleY", &DisplayObject::get_scaleY, &DisplayObject::set_scaleY)
        .property("rotation", &DisplayObject::get_rotation, &DisplayObject::set_rotation)
        .property("alpha", &DisplayObject::get_alpha, &DisplayObject::set_alpha)
        .property("visible", &DisplayObject::get_visible, &DisplayObject::set_visible)
        .property("width", &DisplayObject::get_width, &DisplayObject::set_width)
        .property("height", &DisplayObject::get_height, &DisplayObject::set_height)
        .property("transform", &DisplayObject::get_transform)
        .property("mouseX", &DisplayObject::get_mouseX)
        .property("mouseY", &DisplayObject::get_mouseY)
        .property("mask", &DisplayObject::get_mask, &DisplayObject::set_mask)
        .property("filters", &DisplayObject::get_filters, &DisplayObject::set_filters)
        .property("parent", &DisplayObject::parentRef)
        .property("stage", &DisplayObject::stageRef);
}

// A zero or non-finite determinant returns the all-zero matrix, which maps every point to (0, 0).
// Example: a = d = 2 with tx = 10 inverts to a = d = 0.5 and tx = -(0.5 × 10) = -5.
Affine Affine::inverse() const {
    double det = a * d - b * c;
    if (det == 0 || !std::isfinite(det)) return {0, 0, 0, 0, 0, 0};
    Affine r;
    r.a = d / det;
    r.b = -b / det;
    r.c = -c / det;
    r.d = a / det;
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
}

DisplayObject::~DisplayObject() = default;

void DisplayObject::set_scaleX(double v) {
    _scaleX = v;
    rebuildMatrix();
}

void DisplayObject::set_scaleY(double v) {
    _scaleY = v;
    rebuildMatrix();
}

// Normalises the angle into (-180, 180], so 270 becomes -90 and -180 becomes 180. NaN and
// infinities are stored unchanged.
void DisplayObject::set_rotation(double v) {
    if (std::isfinite(v)) {
        v = std::fmod(v, 360.0);
        if (v > 180) v -= 360;
        else if (v <= -180) v += 360;
    }
    _rotation = v;
    rebuildMatrix();
}

// Rewrites only a..d, so tx and ty keep the position. For example, rotation 90 at scale 1 gives a
// ≈ 0, b = 1, c = -1, d ≈ 0.
void DisplayObject::rebuildMatrix() {
    double r = _rotation * M_PI / 180;
    double cs = std::cos(r), sn = std::sin(r);
    if (_rotation == 0) cs = 1, sn = 0;
    _m.a = _scaleX * cs;
    _m.b = _scaleX * sn;
    _m.c = -_scaleY * sn;
    _m.d = _scaleY * cs;
}

rt::Ref<geom::Matrix> DisplayObject::getMatrix() const { return rt::make<geom::Matrix>(_m.a, _m.b, _m.c, _m.d, _m.tx, _m.ty); }

void DisplayObject::setMatrix(const geom::Matrix& m) { setAffine({m.a, m.b, m.c, m.d, m.tx, m.ty}); }

// Scale is taken from each column's length, and a negative determinant (a flip) is charged to
// scaleY. Rotation comes from the first column. Example: a = 0, b = 2, c = -3, d = 0 gives scaleX
// 2, scaleY 3 and rotation 90.
void DisplayObject::setAffine(const Affine& m) {
    _m = m;
    _scaleX = std::sqrt(m.a * m.a + m.b * m.b);
    _scaleY = std::sqrt(m.c * m.c + m.d * m.d);
    if (m.a * m.d - m.b * m.c < 0) _scaleY = -_scaleY;
    _rotation = (m.a == 0 && m.b == 0) ? 0 : std::atan2(m.b, m.a) * 180 / M_PI;
}

// Composes this object's matrix first, then its parent's, up to the root, giving a matrix from
// local space to root space.
Affine DisplayObject::concatenatedAffine() const {
    Affine m = _m;
    for (const DisplayObject* p = _parent; p; p = p->get_parent()) m = m.then(p->_m);
    return m;
}

rt::Ref<geom::Transform> DisplayObject::get_transform() { return rt::make<geom::Transform>(this); }

// The root of the ancestor chain counts only if it is a Stage. A detached subtree gives null.
Stage* DisplayObject::get_stage() const {
    const DisplayObject* top = this;
    while (top->get_parent()) top = top->get_parent();
    return dynamic_cast<Stage*>(const_cast<DisplayObject*>(top));
}

rt::Ref<DisplayObjectContainer> DisplayObject::parentRef() const { return rt::Ref<DisplayObjectContainer>(_parent); }

rt::Ref<Stage> DisplayObject::stageRef() const { return rt::Ref<Stage>(get_stage()); }

namespace {
// Gives the platform stage's mouse position, or (0, 0) when there is no platform instance or no
// stage.
void stageMouse(double& x, double& y) {
    x = y = 0;
    if (auto* p = core::Platform::instance()) {
        if (auto& s = p->stage()) {
            x = s->get_mouseX();
            y = s->get_mouseY();
        }
    }
}
}  // namespace

// Maps the stage mouse into local space through the inverted concatenated matrix. A singular
// matrix yields 0.
double DisplayObject::get_mouseX() const {
    double x, y;
    stageMouse(x, y);
    return concatenatedAffine().inverse().mapX(x, y);
}

double DisplayObject::get_mouseY() const {
    double x, y;
    stageMouse(x, y);
    return concatenatedAffine().inverse().mapY(x, y);
}

rt::Ref<rt::Array> DisplayObject::get_filters() const {
    return rt::make<rt::Array>(_filters ? _filters->values() : std::vector<rt::Dynamic>{});
}

// A null array clears the filters, and the getter then returns an empty array.
void DisplayObject::set_filters(const rt::Ref<rt::Array>& f) {
    _filters = f ? rt::make<rt::Array>(f->values()) : nullptr;
}

// A plain DisplayObject has no content of its own, so subclasses with pixels or shapes override
// this.
bool DisplayObject::contentBounds(double&, double&, double&, double&) const { return false; }

// The test is half-open, so the right and bottom edges miss. A 10-wide content hits at x = 9.9 but
// not at x = 10.
bool DisplayObject::hitTestContent(double lx, double ly) const {
    double x0, y0, x1, y1;
    return contentBounds(x0, y0, x1, y1) && lx >= x0 && ly >= y0 && lx < x1 && ly < y1;
}

// A mask that is the object itself is ignored. An empty intersection returns false, while boxes
// that only touch (x1 == x0) still count as bounds.
bool DisplayObject::boundsIn(const Affine& t, double& x0, double& y0, double& x1, double& y1) const {
    if (!unmaskedBoundsIn(t, x0, y0, x1, y1)) return false;
    if (!_mask || _mask.get() == this) return true;
    // The mask's own space → this object's → the target space.
    Affine maskTo = _mask->concatenatedAffine().then(concatenatedAffine().inverse()).then(t);
    double mx0, my0, mx1, my1;
    if (!_mask->boundsIn(maskTo, mx0, my0, mx1, my1)) return false;
    x0 = std::max(x0, mx0), y0 = std::max(y0, my0);
    x1 = std::min(x1, mx1), y1 = std::min(y1, my1);
    if (x1 < x0 || y1 < y0) return false;
    return true;
}

// All four corners are mapped because rotation or skew can put any of them at an extreme. A 10 ×
// 10 box rotated 45° spans about 14.14 in x.
bool DisplayObject::unmaskedBoundsIn(const Affine& t, double& x0, double& y0, double& x1, double& y1) const {
    double cx0, cy0, cx1, cy1;
    if (!contentBounds(cx0, cy0, cx1, cy1)) return false;
    const double xs[4] = {cx0, cx1, cx0, cx1}, ys[4] = {cy0, cy0, cy1, cy1};
    for (int i = 0; i < 4; ++i) {
        double px = t.mapX(xs[i], ys[i]), py = t.mapY(xs[i], ys[i]);
        if (i == 0) {
            x0 = x1 = px;
            y0 = y1 = py;
        } else {
            x0 = std::min(x0, px), x1 = std::max(x1, px);
            y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
    }
    return true;
}

// Measured in the parent's space through _m, so a 100-wide bitmap at scaleX 2 reports 200.
double DisplayObject::get_width() const {
    double x0, y0, x1, y1;
    return boundsIn(_m, x0, y0, x1, y1) ? x1 - x0 : 0;
}

double DisplayObject::get_height() const {
    double x0, y0, x1, y1;
    return boundsIn(_m, x0, y0, x1, y1) ? y1 - y0 : 0;
}

// Scales scaleX by wanted ÷ current width. At width 200 and scaleX 2, asking for 100 gives scaleX
// 1. A zero current width or a non-finite request is ignored.
void DisplayObject::set_width(double v) {
    double w = get_width();
    if (w != 0 && std::isfinite(v)) set_scaleX(_scaleX * v / w);
}

void DisplayObject::set_height(double v) {
    double h = get_height();
    if (h != 0 && std::isfinite(v)) set_scaleY(_scaleY * v / h);
}

// With no space, the concatenated matrix is replaced by a default-constructed Affine. When there
// are no bounds, a default Rectangle is returned.
rt::Ref<geom::Rectangle> DisplayObject::getBounds(const rt::Ref<DisplayObject>& space) const {
    Affine toSpace = concatenatedAffine();
    if (space) toSpace = toSpace.then(space->concatenatedAffine().inverse());
    else toSpace = Affine{};
    double x0, y0, x1, y1;
    if (!boundsIn(toSpace, x0, y0, x1, y1)) return rt::make<geom::Rectangle>();
    return rt::make<geom::Rectangle>(x0, y0, x1 - x0, y1 - y0);
}

rt::Ref<geom::Point> DisplayObject::globalToLocal(const rt::Ref<geom::Point>& p) const {
    Affine inv = concatenatedAffine().inverse();
    return rt::make<geom::Point>(inv.mapX(p->x, p->y), inv.mapY(p->x, p->y));
}

rt::Ref<geom::Point> DisplayObject::localToGlobal(const rt::Ref<geom::Point>& p) const {
    Affine m = concatenatedAffine();
    return rt::make<geom::Point>(m.mapX(p->x, p->y), m.mapY(p->x, p->y));
}

// Tests the bounding box in stage space, mask intersection included, with the same half-open edges
// as hitTestContent.
bool DisplayObject::hitTestPoint(double stageX, double stageY) const {
    double x0, y0, x1, y1;
    return boundsIn(concatenatedAffine(), x0, y0, x1, y1) && stageX >= x0 && stageY >= y0 && stageX < x1 &&
           stageY < y1;
}

bool DisplayObject::insideMask(double stageX, double stageY) const {
    return !_mask || _mask->hitTestPoint(stageX, stageY);
}

// Invisible objects and points outside the mask miss before the content test, which runs in local
// coordinates.
DisplayObject* DisplayObject::hitTarget(double stageX, double stageY) {
    if (!_visible || !insideMask(stageX, stageY)) return nullptr;
    Affine inv = concatenatedAffine().inverse();
    return hitTestContent(inv.mapX(stageX, stageY), inv.mapY(stageX, stageY)) ? this : nullptr;
}

bool DisplayObject::dispatchEvent(const rt::Ref<events::Event>& event) {
    if (!event) return false;
    using events::EventPhase;
    // self keeps a reference to the target for the whole dispatch.
    rt::Ref<DisplayObject> self(this);
    // The path is fixed when dispatch starts: listeners that move objects do not change it. It
    // is held on the stack for the depths display trees have, on the heap beyond.
    constexpr std::size_t ON_STACK = 16;
    rt::Ref<DisplayObject> near[ON_STACK];
    std::vector<rt::Ref<DisplayObject>> deep;
    std::size_t depth = 0;
    // Ancestors are counted first to pick the storage: 16 or fewer use near, more use deep.
    // ancestors[0] is the parent and ancestors[depth - 1] is the root.
    for (DisplayObject* p = _parent; p; p = p->get_parent()) ++depth;
    if (depth > ON_STACK) deep.resize(depth);
    rt::Ref<DisplayObject>* const ancestors = depth > ON_STACK ? deep.data() : near;
    std::size_t i = 0;
    for (DisplayObject* p = _parent; p; p = p->get_parent()) ancestors[i++] = rt::Ref<DisplayObject>(p);
    event->beginDispatch(self);
    // Capture visits the root first, with k counting down from depth - 1 to 0. Stopping
    // propagation ends this phase and skips the ones after it.
    for (std::size_t k = depth; k-- > 0 && !event->propagationStopped();) {
        event->setCurrent(ancestors[k], EventPhase::CAPTURING_PHASE);
        ancestors[k]->invokeListeners(event, true);
    }
    if (!event->propagationStopped()) {
        event->setCurrent(self, EventPhase::AT_TARGET);
        invokeListeners(event, false);
    }
    // Bubbling goes from the parent to the root, and only for events whose bubbles flag is set.
    if (event->bubbles) {
        for (std::size_t k = 0; k < depth && !event->propagationStopped(); ++k) {
            event->setCurrent(ancestors[k], EventPhase::BUBBLING_PHASE);
            ancestors[k]->invokeListeners(event, false);
        }
    }
    event->endDispatch();
    // Returns false when a listener prevented the default action.
    return !event->isDefaultPrevented();
}

}  // namespace nme::display
