#pragma once

#include "nme/display/DisplayObjectContainer.h"
#include "nme/display/Graphics.h"

namespace nme::display {

// A container with its own vector drawing, drawn beneath its children.
class Sprite : public DisplayObjectContainer {
    BRIM_CLASS(Sprite, DisplayObjectContainer)
public:
    Sprite();
    ~Sprite() override;

    const rt::Ref<Graphics>& get_graphics() const { return _graphics; }

    bool get_buttonMode() const { return _buttonMode; }
    void set_buttonMode(bool v) { _buttonMode = v; }

    bool contentBounds(double& x0, double& y0, double& x1, double& y1) const override;

private:
    rt::Ref<Graphics> _graphics;
    bool _buttonMode = false;
};

}  // namespace nme::display
