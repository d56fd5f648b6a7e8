#pragma once
// The mask shaped by a bitmap: its rectangle is the bitmap's size at an offset from the parent.
// The platform has no bitmap hit test, so every test places the positions it would compare and
// answers false.

#include "com/brimlet/masks/Hitbox.h"
#include "nme/display/BitmapData.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"

namespace com::brimlet::masks {

class Pixelmask : public Hitbox {
    BRIM_CLASS(Pixelmask, Hitbox)
public:
    Pixelmask() = default;
    // `source` is a bitmap or the asset id of one.
    void construct(const rt::Dynamic& source, int x = 0, int y = 0);

    bool collideMask(const rt::Ref<Mask>& other) override;
    bool collideHitbox(const rt::Ref<Hitbox>& other) override;

    virtual rt::Ref<nme::display::BitmapData> set_data(const rt::Ref<nme::display::BitmapData>& value);
    virtual rt::Ref<nme::display::BitmapData> get_data() const;
    virtual bool collidePixelmask(const rt::Ref<Pixelmask>& other);

    // Alpha threshold of a pixel test; nothing reads it, as no pixel test exists.
    int threshold = 1;

protected:
    const CheckTable& classChecks() const override;
    static void fileChecks(CheckTable& table);

private:
    // Sets `_point` to this mask's top-left corner.
    void placeSelf();

    // The engine's shared scratch objects, not copies.
    rt::Ref<nme::geom::Point> _point2;
    rt::Ref<nme::geom::Point> _point;
    rt::Ref<nme::geom::Rectangle> _rect;
    rt::Ref<nme::display::BitmapData> _data;
};

}  // namespace com::brimlet::masks
