// Brim: the bitmap cache and empty bitmaps.

#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "nme/installer/Assets.h"

namespace com::brimlet {

// ---- Bitmaps -------------------------------------------------------------------------------------

rt::Ref<nme::display::BitmapData> Brim::getBitmap(const rt::Dynamic& source) {
    // Strings key the cache as they are; any other source is keyed by its toString form.
    std::string name = source.isString() ? source.asString() : source.toString();
    auto it = _bitmap.find(name);
    if (it != _bitmap.end()) return it->second;
    auto data = nme::installer::Assets::getBitmapData(name);
    // Only successful loads are cached, so a missing asset is looked up again on each call and
    // returns null each time.
    if (data) _bitmap[name] = data;
    return data;
}

rt::Ref<nme::display::BitmapData> Brim::createBitmap(int w, int h, bool transparent, int color) {
    return rt::make<nme::display::BitmapData>(w, h, transparent, color);
}

}  // namespace com::brimlet
