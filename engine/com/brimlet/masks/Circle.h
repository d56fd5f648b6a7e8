#pragma once
// The circular mask: an integer radius around a centre placed relative to the parent entity. Its
// rectangle is the circle's bounding square, which the entity takes as its box.

#include "com/brimlet/masks/Hitbox.h"

namespace com::brimlet::masks {

class Grid;

class Circle : public Hitbox {
    BRIM_CLASS(Circle, Hitbox)
public:
    Circle() = default;
    // (x, y) is the bounding square's top-left corner relative to the parent's position.
    void construct(int radius = 1, int x = 0, int y = 0);

    void project(const rt::Ref<math::Vector>& axis, const rt::Ref<math::Projection>& projection) override;
    void update() override;
    void debugDraw(const rt::Ref<nme::display::Graphics>& graphics, double scaleX, double scaleY) override;
    bool collideMask(const rt::Ref<Mask>& other) override;
    int get_y() const override { return _y - _radius; }
    int get_x() const override { return _x - _radius; }
    bool collideHitbox(const rt::Ref<Hitbox>& other) override;

    virtual int set_radius(int value);
    virtual int get_radius() const { return _radius; }
    virtual bool collideGrid(const rt::Ref<Grid>& other);
    virtual bool collideCircle(const rt::Ref<Circle>& other);

protected:
    const CheckTable& classChecks() const override;
    static void fileChecks(CheckTable& table);

private:
    // Against an axis-aligned box; touching counts.
    bool collideBox(double left, double top, double width, double height) const;

    int _squaredRadius = 0;
    int _radius = 0;
};

}  // namespace com::brimlet::masks
