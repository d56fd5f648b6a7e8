#pragma once
// The rectangular mask: an integer rectangle placed relative to its parent entity, which it keeps
// as the entity's own box. Base of every other shape.

#include "com/brimlet/Mask.h"

namespace com::brimlet::masks {

class Hitbox : public Mask {
    BRIM_CLASS(Hitbox, Mask)
public:
    Hitbox() = default;
    void construct(int width = 1, int height = 1, int x = 0, int y = 0);

    void update() override;
    bool collideMask(const rt::Ref<Mask>& other) override;

    virtual int set_height(int value);
    virtual int get_height() const { return _height; }
    virtual int set_width(int value);
    virtual int get_width() const { return _width; }
    virtual int set_y(int value);
    virtual int get_y() const { return _y; }
    virtual int set_x(int value);
    virtual int get_x() const { return _x; }
    virtual bool collideHitbox(const rt::Ref<Hitbox>& other);

protected:
    const CheckTable& classChecks() const override;
    static void fileChecks(CheckTable& table);

    // Another hitbox's stored rectangle, whatever its accessors report.
    struct Rect {
        int x, y, width, height;
    };
    static Rect rectOf(const Hitbox& box) { return {box._x, box._y, box._width, box._height}; }

    // After a change: the owning list recomputes its union, else the mask updates its parent.
    void changed();
    // A setter's work: a new value is stored and propagated; an unchanged one does nothing.
    int store(int& field, int value);

    int _y = 0;
    int _x = 0;
    int _height = 0;
    int _width = 0;
};

}  // namespace com::brimlet::masks
