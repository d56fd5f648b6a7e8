/*
 * Builds the console's layer panel. `construct` adds a clipping mask and a translucent background
 * and listens for clicks. `set` matches the Label children to a list of layer numbers, and
 * `onClick` toggles the clicked label's layer through Atlas. `update` decays a velocity fed by the
 * mouse wheel. Reflection checks any value written to the registered fields by name.
 */
#include "com/brimlet/debug/LayerList.h"

#include <algorithm>
#include <cmath>

#include "com/brimlet/debug/ConsoleAssets.h"
#include "com/brimlet/debug/Label.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/utils/Input.h"
#include "nme/events/MouseEvent.h"

namespace com::brimlet::debug {

BRIM_STATE_START(LayerList, 100) { return {}; }

BRIM_REFLECT(LayerList, "com.brimlet.debug.LayerList") {
    r.field("_textFormat", &LayerList::_textFormat,
            rt::checked([](LayerList&, const rt::Ref<nme::text::TextFormat>& v) {
                if (!v) throw rt::Error("com.brimlet.debug.LayerList._textFormat must be a TextFormat");
            }))
        // The velocity decays to 0 by DRAG each update: neither may be NaN, and DRAG not below 0.
        .field("_velocity", &LayerList::_velocity, rt::checked([](LayerList&, const double& v) {
                   if (!std::isfinite(v)) throw rt::Error("com.brimlet.debug.LayerList._velocity must be a finite number");
               }))
        .field("_removeList", &LayerList::_removeList, rt::readOnly)  // walked while children are removed
        .staticField("DRAG", &LayerList::DRAG, rt::checked([](const double& v) {
                         if (!(std::isfinite(v) && v >= 0))
                             throw rt::Error("com.brimlet.debug.LayerList.DRAG must be a finite number of 0 or more");
                     }))
        .method("update", &LayerList::update)
        .method("onClick", &LayerList::onClick)
        .method("set", &LayerList::set)
        .constructor<int, int>({250, 400});
}

void LayerList::construct(int width, int height) {
    _velocity = 0;
    auto mask = rt::make<nme::display::Sprite>();
    // The mask's fill is only its shape: `set_mask` clips the children to this width × height
    // rectangle.
    mask->get_graphics()->beginFill(0x000000, 1);
    mask->get_graphics()->drawRect(0, 0, width, height);
    addChild(mask);
    set_mask(mask);
    addEventListener(nme::events::MouseEvent::CLICK, rt::Function::bind(this, &LayerList::onClick), true);
    get_graphics()->beginFill(0x000000, 0.15);
    get_graphics()->drawRect(0, 0, width, height);
    _textFormat = rt::make<nme::text::TextFormat>(consoleFontName(), 16, 0xFFFFFF);
    _removeList.clear();
}

void LayerList::update() {
    _velocity += utils::Input::get_mouseWheelDelta();
    // With DRAG 0.8, a velocity of -2 becomes -1.2, and -0.5 stops at 0 rather than crossing zero.
    if (_velocity < 0) _velocity = std::min(_velocity + DRAG, 0.0);
    else if (_velocity > 0) _velocity = std::max(_velocity - DRAG, 0.0);
}

void LayerList::set(const rt::Ref<rt::Array>& list) {
    // A null list counts as empty, so every label is taken out.
    const int wanted = list ? list->get_length() : 0;
    int used = 0;
    const int count = get_numChildren();
    // Removal waits for `_removeList` so that child indices stay valid while this loop walks them.
    for (int i = 0; i < count; ++i) {
        rt::Ref<nme::display::DisplayObject> child = getChildAt(i);
        auto* label = dynamic_cast<Label*>(child.get());
        if (!label) continue;
        // Existing labels are reused in child order and keep their positions.
        if (used < wanted) label->set_layer(list->get(std::size_t(used++)).asInt());
        else _removeList.push_back(child);
    }
    for (const auto& child : _removeList) removeChild(child);
    _removeList.clear();
    // New labels go below the reused ones, 25 pixels apart: k = 2 sits at y = 55.
    for (int k = used; k < wanted; ++k) {
        auto label = rt::make<Label>();
        addChild(label);
        // The format is set before `set_layer` writes the text, so the text takes it.
        label->set_defaultTextFormat(_textFormat);
        label->set_selectable(false);
        label->set_width(get_width());
        label->set_height(20);
        label->set_x(6);
        label->set_y(k * 25 + 5);
        label->set_layer(list->get(std::size_t(k)).asInt());
    }
}

void LayerList::onClick(const rt::Ref<nme::events::MouseEvent>& event) {
    if (!event) return;
    auto* label = dynamic_cast<Label*>(event->get_target().get());
    if (!label) return;
    // A label is fully opaque when `toggleLayerVisibility` returns true, and drawn at 0.4
    // otherwise.
    label->set_alpha(graphics::atlas::Atlas::toggleLayerVisibility(label->get_layer()) ? 1 : 0.4);
}

}  // namespace com::brimlet::debug
