#include "nme/render/Compositor.h"

namespace nme::render {

void Compositor::drawInto(display::BitmapData&, rt::Object&, const geom::Matrix*, const geom::ColorTransform*,
                          display::BlendMode::Op, const geom::Rectangle*, bool) {}

}  // namespace nme::render
