/*
 * Declares Bitmap, a display object that shows a shared BitmapData. Its content size comes from
 * that data each time it is asked for. Smoothing and pixel snapping are stored here for the
 * renderer to read.
 */
#pragma once

#include "nme/display/BitmapData.h"
#include "nme/display/DisplayObject.h"
#include "nme/display/PixelSnapping.h"

namespace nme::display {

// Shows a BitmapData on the display list. No data shows nothing.
class Bitmap : public DisplayObject {
    BRIM_CLASS(Bitmap, DisplayObject)
public:
    Bitmap() = default;
    // Setup has two steps. The default constructor leaves the fields at their initialisers, and
    // construct() then assigns them before calling DisplayObject::construct().
    void construct(const rt::Ref<BitmapData>& bitmapData = nullptr,
                   const std::string& pixelSnapping = PixelSnapping::AUTO, bool smoothing = false);

    const rt::Ref<BitmapData>& get_bitmapData() const { return _bitmapData; }
    // Only the reference is replaced. Width, height and hit tests use the new data's size the next
    // time they are queried, because contentBounds reads it on every call.
    void set_bitmapData(const rt::Ref<BitmapData>& v) { _bitmapData = v; }
    bool get_smoothing() const { return _smoothing; }
    void set_smoothing(bool v) { _smoothing = v; }
    const std::string& get_pixelSnapping() const { return _pixelSnapping; }
    void set_pixelSnapping(const std::string& v) { _pixelSnapping = v; }

    bool contentBounds(double& x0, double& y0, double& x1, double& y1) const override;

private:
    rt::Ref<BitmapData> _bitmapData;
    std::string _pixelSnapping = PixelSnapping::AUTO;
    bool _smoothing = false;
};

}  // namespace nme::display
