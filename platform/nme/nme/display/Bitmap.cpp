/*
 * Stores a Bitmap's construction arguments and then runs DisplayObject's own setup. Its content
 * bounds are the pixel rectangle of its BitmapData, and there are no bounds when the bitmap has no
 * data or the data has no area.
 */
#include "nme/display/Bitmap.h"

namespace nme::display {

BRIM_REFLECT(Bitmap, "nme.display.Bitmap") {
    r.property("bitmapData", &Bitmap::get_bitmapData, &Bitmap::set_bitmapData)
        .property("smoothing", &Bitmap::get_smoothing, &Bitmap::set_smoothing)
        .property("pixelSnapping", &Bitmap::get_pixelSnapping, &Bitmap::set_pixelSnapping)
        .constructor<rt::Ref<BitmapData>, std::string, bool>({rt::Dynamic(), PixelSnapping::AUTO, false});
}

void Bitmap::construct(const rt::Ref<BitmapData>& bitmapData, const std::string& pixelSnapping, bool smoothing) {
    _bitmapData = bitmapData;
    _pixelSnapping = pixelSnapping;
    _smoothing = smoothing;
    DisplayObject::construct();
}

// Bounds are in local space. A 100 × 50 BitmapData gives (0, 0) to (100, 50). A disposed
// BitmapData is 0 × 0, so it reports no bounds.
bool Bitmap::contentBounds(double& x0, double& y0, double& x1, double& y1) const {
    if (!_bitmapData || _bitmapData->get_width() <= 0 || _bitmapData->get_height() <= 0) return false;
    x0 = y0 = 0;
    x1 = _bitmapData->get_width();
    y1 = _bitmapData->get_height();
    return true;
}

}  // namespace nme::display
