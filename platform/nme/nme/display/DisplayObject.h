#pragma once

#include <string>

#include "nme/events/EventDispatcher.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "rt/Array.h"

namespace nme::geom {
class Transform;
}

namespace nme::display {

class DisplayObjectContainer;
class Stage;

// A 2-D affine transform as a plain value: x' = a x + c y + tx, y' = b x + d y + ty.
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    // This transform followed by `o`.
    Affine then(const Affine& o) const {
        return {a * o.a + b * o.c, a * o.b + b * o.d, c * o.a + d * o.c, c * o.b + d * o.d,
                tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty};
    }
    // The inverse; a singular transform gives all zeros, which maps every point to 0.
    Affine inverse() const;
    double mapX(double x, double y) const { return a * x + c * y + tx; }
    double mapY(double x, double y) const { return b * x + d * y + ty; }
    bool operator==(const Affine&) const = default;
};

// A node of the display tree. The transform is kept both as a matrix and as position, scale and
// rotation (degrees): setting a matrix keeps it exactly (skew too) and derives the others;
// setting scale or rotation rebuilds the matrix from them. `parent` is a plain back link,
// cleared on removal.
class DisplayObject : public events::EventDispatcher {
    BRIM_CLASS(DisplayObject, events::EventDispatcher)
public:
    DisplayObject() = default;
    ~DisplayObject() override;
    // For subclasses' construct(...) to call; nothing to set up here.
    void construct() {}

    std::string name;

    double get_x() const { return _m.tx; }
    void set_x(double v) { _m.tx = v; }
    double get_y() const { return _m.ty; }
    void set_y(double v) { _m.ty = v; }
    double get_scaleX() const { return _scaleX; }
    void set_scaleX(double v);
    double get_scaleY() const { return _scaleY; }
    void set_scaleY(double v);
    // Degrees, kept in (-180, 180].
    double get_rotation() const { return _rotation; }
    void set_rotation(double v);
    double get_alpha() const { return _alpha; }
    void set_alpha(double v) { _alpha = v; }
    bool get_visible() const { return _visible; }
    void set_visible(bool v) { _visible = v; }

    // Size of the bounding box of the content and children in the parent's coordinates;
    // setting one scales the object (nothing happens while the size is 0).
    virtual double get_width() const;
    virtual void set_width(double v);
    virtual double get_height() const;
    virtual void set_height(double v);

    // The local-to-parent transform as a fresh Matrix; setMatrix copies it.
    rt::Ref<geom::Matrix> getMatrix() const;
    void setMatrix(const geom::Matrix& m);
    void setAffine(const Affine& m);
    const Affine& localAffine() const { return _m; }
    // Local to the top of the tree (the stage's space when on the stage).
    Affine concatenatedAffine() const;
    // `obj.transform.matrix = m`: a Transform object bound to this display object.
    rt::Ref<geom::Transform> get_transform();

    DisplayObjectContainer* get_parent() const { return _parent; }
    rt::Ref<DisplayObjectContainer> parentRef() const;
    // The stage this object is on, or null.
    Stage* get_stage() const;
    rt::Ref<Stage> stageRef() const;

    // The mouse in local coordinates: the stage's mouse mapped through the inverse of this
    // object's transforms up to the top of its tree, so an object with no parent uses its own.
    double get_mouseX() const;
    double get_mouseY() const;

    const rt::Ref<DisplayObject>& get_mask() const { return _mask; }
    void set_mask(const rt::Ref<DisplayObject>& m) { _mask = m; }
    // Kept as given (a copy of the array); nothing draws them.
    rt::Ref<rt::Array> get_filters() const;
    void set_filters(const rt::Ref<rt::Array>& f);

    // Bounds of the content and children in `space`'s coordinates (null: this object's own).
    rt::Ref<geom::Rectangle> getBounds(const rt::Ref<DisplayObject>& space) const;
    rt::Ref<geom::Point> globalToLocal(const rt::Ref<geom::Point>& p) const;
    rt::Ref<geom::Point> localToGlobal(const rt::Ref<geom::Point>& p) const;
    bool hitTestPoint(double stageX, double stageY) const;

    // Hooks for the kinds of content. Own content only (children excluded), local
    // coordinates; false when there is none.
    virtual bool contentBounds(double& x0, double& y0, double& x1, double& y1) const;
    // Whether own content covers a local point (default: inside contentBounds).
    virtual bool hitTestContent(double localX, double localY) const;
    // Union of own content and (for containers) children's bounds, mapped by `toSpace`
    // (local → target space), cut to the mask's bounds when there is a mask. false when empty.
    bool boundsIn(const Affine& toSpace, double& x0, double& y0, double& x1, double& y1) const;
    // The object that receives a mouse event at a stage point: this or a descendant, or null.
    virtual DisplayObject* hitTarget(double stageX, double stageY);

    // Dispatches through the display list: capture phase from the top of the tree down to the
    // parent, then the target, then (if the event bubbles) back up.
    bool dispatchEvent(const rt::Ref<events::Event>& event) override;

    // Kept by DisplayObjectContainer.
    void setParentLink(DisplayObjectContainer* p) { _parent = p; }

protected:
    // boundsIn without the mask.
    virtual bool unmaskedBoundsIn(const Affine& toSpace, double& x0, double& y0, double& x1, double& y1) const;
    // Whether a stage point lies inside this object's mask (true without a mask).
    bool insideMask(double stageX, double stageY) const;

private:
    void rebuildMatrix();

    Affine _m;
    double _scaleX = 1, _scaleY = 1;
    double _rotation = 0;
    double _alpha = 1;
    bool _visible = true;
    DisplayObjectContainer* _parent = nullptr;
    rt::Ref<DisplayObject> _mask;
    rt::Ref<rt::Array> _filters;
};

}  // namespace nme::display
