/*
 * Registers Sprite for reflection with a read-only graphics property, a readable and writable
 * buttonMode and a no-argument constructor.
 */
#include "nme/display/Sprite.h"

#include "nme/display/Graphics.h"

namespace nme::display {

BRIM_REFLECT(Sprite, "nme.display.Sprite") {
    r.property("graphics", &Sprite::get_graphics)
        .property("buttonMode", &Sprite::get_buttonMode, &Sprite::set_buttonMode)
        .constructor<>();
}

// Each sprite gets its own Graphics here, which contentBounds then uses without a null check.
Sprite::Sprite() : _graphics(rt::make<Graphics>()) {}

Sprite::~Sprite() = default;

// A sprite's content bounds are those of its vector drawing.
bool Sprite::contentBounds(double& x0, double& y0, double& x1, double& y1) const {
    return _graphics->bounds(x0, y0, x1, y1);
}

}  // namespace nme::display
