/*
 * Registers the filter base under "nme.filters.BitmapFilter" with a no-argument constructor.
 */
#include "nme/filters/BitmapFilter.h"

namespace nme::filters {

BRIM_REFLECT(BitmapFilter, "nme.filters.BitmapFilter") { r.constructor<>(); }

}  // namespace nme::filters
