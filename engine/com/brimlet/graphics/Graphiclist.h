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
    Graphiclist() = default;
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
    virtual rt::Ref<Graphic> add(const rt::Ref<Graphic>& graphic);

private:
    rt::Ref<nme::geom::Point> _camera;
    int _count = 0;
    std::vector<rt::Ref<Graphic>> _temp;
    std::vector<rt::Ref<Graphic>> _graphics;
};

}  // namespace com::brimlet::graphics
