#pragma once
// A graphic made of graphics: rendered, updated, layered and destroyed together, each child offset
// by the list's own position and scroll. Each child keeps its own render path.

#include <vector>

#include "com/brimlet/Graphic.h"
#include "rt/Array.h"

namespace com::brimlet::graphics {

class Graphiclist : public Graphic {
    BRIM_CLASS(Graphiclist, Graphic)
public:
    // Lists inside one another, counting the outermost and the innermost: render, update, layer and
    // destroy walk the nesting by recursion, so it stays well inside the stack.
    static constexpr int MAX_NESTING = 1000;

    Graphiclist() = default;
    ~Graphiclist() override;
    // `graphics`: graphics to add in order; any other element raises "Invalid Cast".
    void construct(const rt::Ref<rt::Array>& graphics = nullptr);

    int set_layer(int value) override;
    void render(const rt::Ref<nme::display::BitmapData>& target, const rt::Ref<nme::geom::Point>& point,
                const rt::Ref<nme::geom::Point>& camera) override;
    void destroy() override;
    void update() override;

    // Active while any child is active.
    virtual void updateCheck();
    virtual int get_count() const { return _count; }
    // The list itself, in drawing order; not a copy.
    virtual const std::vector<rt::Ref<Graphic>>& get_children() const { return _graphics; }
    virtual void removeAll();
    // The index is taken modulo the count, keeping its sign: a negative index removes nothing.
    virtual void removeAt(int index = 0);
    // Removes every entry of `graphic`.
    virtual rt::Ref<Graphic> remove(const rt::Ref<Graphic>& graphic);
    // Refuses a list that holds this one (or is it), and nesting deeper than MAX_NESTING.
    virtual rt::Ref<Graphic> add(const rt::Ref<Graphic>& graphic);

private:
    // Raises the cycle or depth error when `inner` cannot become a child of this list.
    void refuseNesting(const Graphiclist& inner) const;
    // `graphic` leaves this list once (as a child list it forgets one link back to this list).
    void letGo(const Graphic& graphic);
    // The children as code by name sees them: the list itself, read-only like `_graphics`.
    rt::Dynamic childrenByName() const;

    rt::Ref<nme::geom::Point> _camera;
    int _count = 0;
    std::vector<rt::Ref<Graphic>> _temp;
    std::vector<rt::Ref<Graphic>> _graphics;
    // The lists holding this one, once per entry: plain links back up, kept by add and the removals.
    std::vector<Graphiclist*> _holders;
};

}  // namespace com::brimlet::graphics
