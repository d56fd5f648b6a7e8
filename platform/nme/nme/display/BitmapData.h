#pragma once

#include <cstdint>
#include <string>

#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "rt/Reflect.h"

typedef struct _cairo_surface cairo_surface_t;

namespace nme::display {

// A rectangle of pixels. The API speaks straight (unpremultiplied) 0xAARRGGBB held in an Int;
// inside, pixels are premultiplied ARGB32 so cairo and pixman can draw into them directly.
// Opaque bitmaps (transparent false) always keep alpha 255.
//
// Sizes of zero or less give an empty bitmap that accepts every operation; sizes beyond
// MAX_SIDE per side or MAX_PIXELS in total are refused with an error. A disposed bitmap is empty.
class BitmapData : public rt::Object {
    BRIM_CLASS(BitmapData, rt::Object)
public:
    static constexpr int MAX_SIDE = 16384;
    static constexpr std::int64_t MAX_PIXELS = std::int64_t(1) << 26;

    BitmapData(int width = 0, int height = 0, bool transparent = true, int fillColor = int(0xFFFFFFFF));
    ~BitmapData() override;

    // For the platform: an opaque bitmap over pixels it does not own (a window's), drawn into in
    // place; `stride` is in pixels. The pixels must outlive it. Refuses a null pointer and sizes
    // a bitmap could not have.
    static rt::Ref<BitmapData> wrap(std::uint32_t* pixels, int width, int height, int stride);

    // A PNG file; null when the file is missing, unreadable, corrupt or too large, and then a
    // trace line names the file and the reason (once per file).
    static rt::Ref<BitmapData> load(const std::string& path);
    // PNG bytes already in memory; null on the same failures.
    static rt::Ref<BitmapData> loadFromBytes(const std::uint8_t* data, std::size_t size);
    // Writes the pixels as PNG; false when the file cannot be written or the bitmap is empty.
    bool savePNG(const std::string& path) const;

    int get_width() const { return _width; }
    int get_height() const { return _height; }
    bool get_transparent() const { return _transparent; }
    // A fresh Rectangle(0, 0, width, height) on every call.
    rt::Ref<geom::Rectangle> get_rect() const;

    rt::Ref<BitmapData> clone() const;
    // Frees the pixels; the bitmap becomes 0 × 0.
    void dispose();

    // Replaces the pixels of `rect` (clipped; fractional edges round to the nearest pixel).
    void fillRect(const rt::Ref<geom::Rectangle>& rect, int color);
    // Copies `sourceRect` of `source` to `destPoint`. mergeAlpha false copies the ARGB values
    // exactly; true blends the source over this bitmap. An alpha bitmap, when given, multiplies
    // the source's alpha by its own alpha at `alphaPoint` + the offset into the source rectangle.
    void copyPixels(const rt::Ref<BitmapData>& source, const rt::Ref<geom::Rectangle>& sourceRect,
                    const rt::Ref<geom::Point>& destPoint, const rt::Ref<BitmapData>& alphaBitmapData = nullptr,
                    const rt::Ref<geom::Point>& alphaPoint = nullptr, bool mergeAlpha = false);
    // Draws a BitmapData, Bitmap, Sprite (its graphics and children) or TextField through
    // `matrix`, `colorTransform`, blend mode (empty: normal), clipped to `clipRect` (in this
    // bitmap's pixels). smoothing false samples the nearest pixel.
    void draw(const rt::Ref<rt::Object>& source, const rt::Ref<geom::Matrix>& matrix = nullptr,
              const rt::Ref<geom::ColorTransform>& colorTransform = nullptr, const std::string& blendMode = "",
              const rt::Ref<geom::Rectangle>& clipRect = nullptr, bool smoothing = false);
    // Applies the colour transform to every pixel of `rect`, in straight ARGB.
    void colorTransform(const rt::Ref<geom::Rectangle>& rect, const rt::Ref<geom::ColorTransform>& ct);

    // 0xRRGGBB of the pixel (0 outside).
    int getPixel(int x, int y) const;
    // Sets the colour, keeping the pixel's alpha (outside: ignored).
    void setPixel(int x, int y, int rgb);
    // 0xAARRGGBB of the pixel (0 outside).
    int getPixel32(int x, int y) const;
    void setPixel32(int x, int y, int argb);

    // Accepted and counted; drawing is always immediate.
    void lock() { ++_locks; }
    void unlock() {
        if (_locks > 0) --_locks;
    }

    // For the renderer: the cairo surface (null when empty), premultiplied ARGB32.
    cairo_surface_t* surface() const { return _surface; }
    std::uint32_t* pixels() const { return _pixels; }
    int stride() const { return _stride; }  // in pixels
    // Call after writing pixels() directly, so cairo and the caches built on the pixels see the
    // change.
    void markDirty();
    // Changes with every markDirty(), allocation and disposal.
    std::uint64_t version() const { return _version; }
    // Replaces the pixels of the box (clipped) with the premultiplied colour, vectorised.
    void fill(int x0, int y0, int x1, int y1, std::uint32_t premultiplied);
    // Opaque bitmaps: sets alpha to 255 inside the box (premultiplied colour kept as is).
    void forceOpaque(int x0, int y0, int x1, int y1);

private:
    void allocate(int width, int height);
    void freePixels();

    int _width = 0;
    int _height = 0;
    bool _transparent = true;
    int _locks = 0;
    cairo_surface_t* _surface = nullptr;
    std::uint32_t* _pixels = nullptr;
    int _stride = 0;
    std::uint64_t _version = 1;
};

}  // namespace nme::display
