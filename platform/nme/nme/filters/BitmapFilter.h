#pragma once

#include "rt/Reflect.h"

namespace nme::filters {

// The base of display-object filters; kept in a DisplayObject's filter list, not drawn.
class BitmapFilter : public rt::Object {
    BRIM_CLASS(BitmapFilter, rt::Object)
public:
    BitmapFilter() = default;
};

}  // namespace nme::filters
