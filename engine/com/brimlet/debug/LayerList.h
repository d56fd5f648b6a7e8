#pragma once
// The console's panel of the render layers in use: one label per layer, 25 pixels apart, clipped to
// the panel's size. A click on a label asks the atlases to toggle that layer and dims the label
// when the layer is hidden.

#include <vector>

#include "nme/display/Sprite.h"
#include "nme/text/TextFormat.h"

namespace nme::events {
class MouseEvent;
}

namespace com::brimlet::debug {

class LayerList : public nme::display::Sprite {
    BRIM_CLASS(LayerList, nme::display::Sprite)
public:
    LayerList() = default;
    void construct(int width = 250, int height = 400);

private:
    // Engine-wide state in one struct; the static name below refers into it.
    struct State {
        double DRAG = 0.8;
    };
    BRIM_STATE;

public:
    // How far the wheel velocity moves toward 0 per update.
    static inline double& DRAG = state.DRAG;

    // One step of wheel-velocity decay.
    virtual void update();
    // Ignores clicks whose target is not a label.
    virtual void onClick(const rt::Ref<nme::events::MouseEvent>& event);
    // One label per element of `list` (layer numbers), in order; surplus labels are taken out.
    virtual void set(const rt::Ref<rt::Array>& list);

private:
    rt::Ref<nme::text::TextFormat> _textFormat;
    double _velocity = 0;
    std::vector<rt::Ref<nme::display::DisplayObject>> _removeList;
};

}  // namespace com::brimlet::debug
