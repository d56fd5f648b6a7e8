/*
 * Holds a BitmapData's pixels in a cairo ARGB32 image surface, and also reads and writes those
 * pixels directly through _pixels and _stride. Public methods convert between the API's straight
 * 0xAARRGGBB and the premultiplied storage, and they clip rectangles to the bitmap. Writers such
 * as fill, setPixel32 and copyPixels flush the surface before touching memory and call markDirty()
 * afterwards. allocate() and freePixels() bracket the pixel lifetime and both bump _version, while
 * wrap() adopts memory owned by the caller. Fills go through pixman with a row loop as fallback,
 * and copyPixels takes a row-wise path when no per-pixel conversion is needed.
 */
#include "nme/display/BitmapData.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "nme/io/LoadFailure.h"
#include "nme/render/Compositor.h"
#include "nme/codec/PngCodec.h"
#include "nme/render/Pixels.h"
#include "nme/render/TileRenderer.h"

namespace nme::display {

using render::premultiply;
using render::roundClamp;
using render::roundToInt;
using render::unpremultiply;

// Width, height, transparent and rect are read-only to script. The constructor defaults let script
// omit transparent (true) and fillColor (0xFFFFFFFF, opaque white).
BRIM_REFLECT(BitmapData, "nme.display.BitmapData") {
    r.property("width", &BitmapData::get_width)
        .property("height", &BitmapData::get_height)
        .property("transparent", &BitmapData::get_transparent)
        .property("rect", &BitmapData::get_rect)
        .method("clone", &BitmapData::clone)
        .method("dispose", &BitmapData::dispose)
        .method("fillRect", &BitmapData::fillRect)
        .method("getPixel", &BitmapData::getPixel)
        .method("setPixel", &BitmapData::setPixel)
        .method("getPixel32", &BitmapData::getPixel32)
        .method("setPixel32", &BitmapData::setPixel32)
        .method("lock", &BitmapData::lock)
        .method("unlock", &BitmapData::unlock)
        .staticMethod("load", &BitmapData::load)
        .constructor<int, int, bool, int>({true, int(0xFFFFFFFF)});
}

namespace {

// Integer pixel box of a rectangle, edges rounded to the nearest pixel, clipped to w × h.
// Empty (x0 >= x1 or y0 >= y1) for negative sizes and non-finite values.
struct Box {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// A null rectangle means the whole bitmap. Each edge is rounded on its own, so Rectangle(0.4, 0,
// 2.2, 1) gives x0 = 0 and x1 = round(2.6) = 3.
Box clipBox(const geom::Rectangle* r, int w, int h) {
    Box b;
    if (!r) {
        b.x1 = w;
        b.y1 = h;
        return b;
    }
    // Writing !(width > 0) makes a NaN width or height give the empty box, as zero and negative
    // sizes do.
    if (!std::isfinite(r->x) || !std::isfinite(r->y) || !(r->width > 0) || !(r->height > 0)) return b;
    b.x0 = roundClamp(r->x, 0, w);
    b.y0 = roundClamp(r->y, 0, h);
    b.x1 = roundClamp(r->x + r->width, 0, w);
    b.y1 = roundClamp(r->y + r->height, 0, h);
    return b;
}

// Clamps the converted integer into 0..255, so a channel result of 300 stores 255 and -20 stores
// 0.
std::uint32_t clampChannel(double v) { return std::uint32_t(std::clamp(rt::toInt(v), 0, 255)); }

}  // namespace

// A non-positive size returns before allocate(), which leaves null pixels that the pixel methods
// check for.
BitmapData::BitmapData(int width, int height, bool transparent, int fillColor) : _transparent(transparent) {
    if (width <= 0 || height <= 0) return;
    // The product is taken in 64 bits. 16384 × 16384 passes the per-side check, but at 2^28 pixels
    // it is over MAX_PIXELS (2^26) and would overflow int.
    if (width > MAX_SIDE || height > MAX_SIDE || std::int64_t(width) * height > MAX_PIXELS)
        throw rt::Error("BitmapData size " + std::to_string(width) + " x " + std::to_string(height) + " is too large");
    allocate(width, height);
    std::uint32_t c = std::uint32_t(fillColor);
    // Opaque bitmaps force alpha to 255 before premultiplying. On an opaque bitmap, fillColor
    // 0x00FF0000 therefore stores red, not transparent black.
    if (!_transparent) c |= 0xFF000000u;
    fill(0, 0, _width, _height, premultiply(c));
}

BitmapData::~BitmapData() { freePixels(); }

rt::Ref<BitmapData> BitmapData::wrap(std::uint32_t* pixels, int width, int height, int stride) {
    if (!pixels || width <= 0 || height <= 0 || stride < width || width > MAX_SIDE || height > MAX_SIDE ||
        std::int64_t(width) * height > MAX_PIXELS || stride > MAX_SIDE * 4)
        throw rt::Error("BitmapData cannot draw into " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels at a stride of " + std::to_string(stride));
    // The empty opaque bitmap allocates nothing, so freePixels() later destroys only the wrapping
    // surface.
    auto b = rt::make<BitmapData>(0, 0, false, 0);
    // cairo neither frees nor copies pixels it is given.
    cairo_surface_t* s = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                             CAIRO_FORMAT_ARGB32, width, height, stride * 4);
    // cairo reports failure through an error surface rather than null, and that surface must still
    // be destroyed before throwing.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw rt::Error("BitmapData cannot draw into " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels at a stride of " + std::to_string(stride));
    }
    b->_surface = s;
    b->_width = width;
    b->_height = height;
    b->_pixels = pixels;
    b->_stride = stride;
    ++b->_version;
    return b;
}

// Precondition: the bitmap holds no surface, because _surface is overwritten without being
// destroyed. The constructor and clone() only call this on empty bitmaps.
void BitmapData::allocate(int width, int height) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw rt::Error("BitmapData: out of memory for " + std::to_string(width) + " x " + std::to_string(height));
    }
    _surface = s;
    _width = width;
    _height = height;
    _pixels = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(s));
    // cairo may pad rows, so the stride is read back and converted from bytes to pixels instead of
    // being assumed equal to width.
    _stride = cairo_image_surface_get_stride(s) / 4;
    ++_version;
}

void BitmapData::freePixels() {
    if (_surface) cairo_surface_destroy(_surface);
    _surface = nullptr;
    _pixels = nullptr;
    // Zeroing the sizes makes a disposed bitmap report 0 × 0, and the null _pixels makes later
    // operations return early.
    _width = _height = _stride = 0;
    ++_version;
}

// cairo_surface_mark_dirty tells cairo that memory changed behind its back. The version bump lets
// caches keyed on version() rebuild.
void BitmapData::markDirty() {
    if (_surface) cairo_surface_mark_dirty(_surface);
    ++_version;
}

// The box is half-open and clipped here, so callers may pass out-of-range edges. For example, (-5,
// 0, 3, 2) fills columns 0..2.
void BitmapData::fill(int x0, int y0, int x1, int y1, std::uint32_t premultiplied) {
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, _width);
    y1 = std::min(y1, _height);
    if (!_pixels || x0 >= x1 || y0 >= y1) return;
    // Pending cairo drawing is flushed first so that it lands before the fill instead of
    // overwriting it afterwards.
    cairo_surface_flush(_surface);
    // pixman_fill takes the stride in 32-bit units and returns false when it cannot handle the
    // request. The loop then writes the same colour row by row.
    if (!pixman_fill(_pixels, _stride, 32, x0, y0, x1 - x0, y1 - y0, premultiplied))
        for (int y = y0; y < y1; ++y) std::fill(_pixels + std::size_t(y) * _stride + x0, _pixels + std::size_t(y) * _stride + x1, premultiplied);
    markDirty();
}

// Only the alpha byte is set; colour channels are not rescaled. A stored 0x40202020 becomes
// 0xFF202020.
void BitmapData::forceOpaque(int x0, int y0, int x1, int y1) {
    if (_transparent || !_pixels) return;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, _width);
    y1 = std::min(y1, _height);
    for (int y = y0; y < y1; ++y) {
        std::uint32_t* row = _pixels + std::size_t(y) * _stride;
        for (int x = x0; x < x1; ++x) row[x] |= 0xFF000000u;
    }
}

// PngCodec signals failure with a null result and a reason in error. The failure macro then
// receives the kind, the path and that reason.
rt::Ref<BitmapData> BitmapData::load(const std::string& path) {
    std::string error;
    auto bitmap = codec::PngCodec::readFile(path, error);
    if (!bitmap) NME_LOAD_FAILED("image", path, error);
    return bitmap;
}

// The error text is dropped, so callers see only the null result.
rt::Ref<BitmapData> BitmapData::loadFromBytes(const std::uint8_t* data, std::size_t size) {
    std::string error;
    return codec::PngCodec::read(data, size, error);
}

bool BitmapData::savePNG(const std::string& path) const { return codec::PngCodec::writeFile(*this, path); }

rt::Ref<geom::Rectangle> BitmapData::get_rect() const { return rt::make<geom::Rectangle>(0, 0, _width, _height); }

// The copy keeps the transparency flag. Rows are copied one at a time because the two surfaces may
// have different strides, and only width × 4 bytes per row are read, so padding is skipped. An
// empty source gives an empty copy.
rt::Ref<BitmapData> BitmapData::clone() const {
    auto c = rt::make<BitmapData>(0, 0, _transparent);
    if (_pixels) {
        c->allocate(_width, _height);
        if (_surface) cairo_surface_flush(_surface);
        for (int y = 0; y < _height; ++y)
            std::memcpy(c->_pixels + std::size_t(y) * c->_stride, _pixels + std::size_t(y) * _stride,
                        std::size_t(_width) * 4);
        c->markDirty();
    }
    return c;
}

void BitmapData::dispose() { freePixels(); }

// A null rect fills nothing here, even though clipBox would treat null as the whole bitmap. The
// colour is straight ARGB and is premultiplied before filling.
void BitmapData::fillRect(const rt::Ref<geom::Rectangle>& rect, int color) {
    if (!_pixels || !rect) return;
    Box b = clipBox(rect.get(), _width, _height);
    if (b.empty()) return;
    std::uint32_t c = std::uint32_t(color);
    if (!_transparent) c |= 0xFF000000u;
    fill(b.x0, b.y0, b.x1, b.y1, premultiply(c));
}

void BitmapData::copyPixels(const rt::Ref<BitmapData>& source, const rt::Ref<geom::Rectangle>& sourceRect,
                            const rt::Ref<geom::Point>& destPoint, const rt::Ref<BitmapData>& alphaBitmapData,
                            const rt::Ref<geom::Point>& alphaPoint, bool mergeAlpha) {
    if (!_pixels || !source || !source->_pixels || !sourceRect) return;
    Box s = clipBox(sourceRect.get(), source->_width, source->_height);
    if (s.empty()) return;
    // A null destPoint means (0, 0), and a non-finite destination copies nothing.
    double dpx = destPoint ? destPoint->x : 0, dpy = destPoint ? destPoint->y : 0;
    if (!std::isfinite(dpx) || !std::isfinite(dpy)) return;
    // How far the source clip moved the rectangle's corner; the destination and alpha corners move
    // with it. Saturated: a point or rectangle beyond the Int range lies beyond every bitmap.
    const long long clipX = s.x0 - static_cast<long long>(roundToInt(sourceRect->x));
    const long long clipY = s.y0 - static_cast<long long>(roundToInt(sourceRect->y));
    // Example: sourceRect x = -5 clips to s.x0 = 0, so clipX = 5. With destPoint x = 10, the first
    // copied column lands at dx = 15 and stays aligned with its source pixel.
    long long dx = static_cast<long long>(roundToInt(dpx)) + clipX;
    long long dy = static_cast<long long>(roundToInt(dpy)) + clipY;
    // Clip against the destination.
    long long x0 = std::max<long long>(dx, 0), y0 = std::max<long long>(dy, 0);
    long long x1 = std::min<long long>(dx + (s.x1 - s.x0), _width), y1 = std::min<long long>(dy + (s.y1 - s.y0), _height);
    if (x0 >= x1 || y0 >= y1) return;
    int w = int(x1 - x0), h = int(y1 - y0);
    // The source start moves by as much as the destination clip moved. For dx = -3, x0 = 0 and sx
    // = s.x0 + 3.
    int sx = s.x0 + int(x0 - dx), sy = s.y0 + int(y0 - dy);

    // Both surfaces are flushed so that pending cairo drawing is in memory before it is read or
    // overwritten.
    cairo_surface_flush(source->_surface);
    cairo_surface_flush(_surface);
    // A copy within one bitmap may overlap: read from a snapshot.
    std::vector<std::uint32_t> snapshot;
    const std::uint32_t* src = source->_pixels;
    int srcStride = source->_stride;
    if (source.get() == this) {
        // Only the w × h region actually read is snapshotted. The offsets are re-based to 0 and
        // the stride becomes w.
        snapshot.resize(std::size_t(w) * h);
        for (int y = 0; y < h; ++y)
            std::memcpy(&snapshot[std::size_t(y) * w], src + std::size_t(sy + y) * srcStride + sx, std::size_t(w) * 4);
        src = snapshot.data();
        srcStride = w;
        sx = sy = 0;
    }

    // An alpha bitmap with no pixels is treated as if none were given.
    const BitmapData* alpha = alphaBitmapData && alphaBitmapData->_pixels ? alphaBitmapData.get() : nullptr;
    long long ax = 0, ay = 0;
    if (alpha) {
        double apx = alphaPoint ? alphaPoint->x : 0, apy = alphaPoint ? alphaPoint->y : 0;
        if (!std::isfinite(apx) || !std::isfinite(apy)) return;
        // Gives the alpha pixel that matches destination column x0: alphaPoint plus how far both
        // clips moved into the source rectangle.
        ax = static_cast<long long>(roundToInt(apx)) + (x0 - dx) + clipX;
        ay = static_cast<long long>(roundToInt(apy)) + (y0 - dy) + clipY;
    }
    bool opaqueTarget = !_transparent;
    // Without an alpha bitmap, a merge or a copy into a transparent target needs no per-pixel
    // conversion, so whole rows are handled at once. The per-pixel loop below handles masked
    // copies and unmerged copies into opaque targets.
    if (!alpha && (mergeAlpha || !opaqueTarget)) {
        // The common cases a row at a time: a blend through the tile renderer's span loop, or a copy.
        static const std::uint16_t unit[4] = {256, 256, 256, 256};
        for (int y = 0; y < h; ++y) {
            const std::uint32_t* sr = src + std::size_t(sy + y) * srcStride + sx;
            std::uint32_t* dr = _pixels + std::size_t(y0 + y) * _stride + x0;
            if (mergeAlpha)
                render::TileRenderer::blendSpan(dr, sr, w, unit);
            else
                std::memmove(dr, sr, std::size_t(w) * 4);
        }
        markDirty();
        return;
    }
    for (int y = 0; y < h; ++y) {
        const std::uint32_t* sr = src + std::size_t(sy + y) * srcStride + sx;
        std::uint32_t* dr = _pixels + std::size_t(y0 + y) * _stride + x0;
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = sr[x];
            if (alpha) {
                long long px = ax + x, py = ay + y;
                std::uint32_t m = 0;
                // Alpha samples outside the alpha bitmap count as 0, so those source pixels become
                // fully transparent.
                if (px >= 0 && py >= 0 && px < alpha->_width && py < alpha->_height)
                    m = alpha->_pixels[std::size_t(py) * alpha->_stride + std::size_t(px)] >> 24;
                // Every premultiplied channel, alpha included, is scaled by m / 255, and m = 255
                // skips this. For example, p = 0x80402010 with m = 128 gives about 0x40201008.
                if (m != 255) {
                    std::uint32_t q = 0;
                    for (int sh = 0; sh < 32; sh += 8) q |= render::div255(((p >> sh) & 0xFF) * m) << sh;
                    p = q;
                }
            }
            if (mergeAlpha) {
                dr[x] = render::over(p, dr[x]);
            } else if (opaqueTarget) {
                // An opaque target stores the straight colour with alpha 255. A premultiplied
                // half-alpha red 0x80800000 becomes 0xFFFF0000.
                dr[x] = unpremultiply(p) | 0xFF000000u;
            } else {
                dr[x] = p;
            }
        }
    }
    markDirty();
}

// Raw pointers from the refs go into the options. The refs are parameters that outlive the
// drawInto call. An empty or unknown blend name parses to Normal.
void BitmapData::draw(const rt::Ref<rt::Object>& source, const rt::Ref<geom::Matrix>& matrix,
                      const rt::Ref<geom::ColorTransform>& colorTransform, const std::string& blendMode,
                      const rt::Ref<geom::Rectangle>& clipRect, bool smoothing) {
    if (!_pixels || !source) return;
    render::Compositor::DrawOptions options;
    options.matrix = matrix.get();
    options.colorTransform = colorTransform.get();
    options.blend = BlendMode::parse(blendMode);
    options.clipRect = clipRect.get();
    options.smoothing = smoothing;
    render::Compositor::drawInto(*this, *source, options);
}

// Each pixel is unpremultiplied, each channel becomes value × multiplier + offset clamped to
// 0..255, and the result is premultiplied again. For example, red 200 with multiplier 0.5 and
// offset 20 gives 120.
void BitmapData::colorTransform(const rt::Ref<geom::Rectangle>& rect, const rt::Ref<geom::ColorTransform>& ct) {
    if (!_pixels || !rect || !ct) return;
    Box b = clipBox(rect.get(), _width, _height);
    if (b.empty()) return;
    cairo_surface_flush(_surface);
    const geom::ColorTransform& t = *ct;
    for (int y = b.y0; y < b.y1; ++y) {
        std::uint32_t* row = _pixels + std::size_t(y) * _stride;
        for (int x = b.x0; x < b.x1; ++x) {
            std::uint32_t c = unpremultiply(row[x]);
            std::uint32_t a = clampChannel((c >> 24) * t.alphaMultiplier + t.alphaOffset);
            std::uint32_t r = clampChannel(((c >> 16) & 0xFF) * t.redMultiplier + t.redOffset);
            std::uint32_t g = clampChannel(((c >> 8) & 0xFF) * t.greenMultiplier + t.greenOffset);
            std::uint32_t bl = clampChannel((c & 0xFF) * t.blueMultiplier + t.blueOffset);
            // Opaque bitmaps discard the transformed alpha so that alpha stays 255.
            if (!_transparent) a = 255;
            row[x] = premultiply((a << 24) | (r << 16) | (g << 8) | bl);
        }
    }
    markDirty();
}

// The alpha byte of the straight value is masked off.
int BitmapData::getPixel(int x, int y) const { return getPixel32(x, y) & 0xFFFFFF; }

void BitmapData::setPixel(int x, int y, int rgb) {
    if (!_pixels || x < 0 || y < 0 || x >= _width || y >= _height) return;
    cairo_surface_flush(_surface);
    std::uint32_t& p = _pixels[std::size_t(y) * _stride + x];
    // The new rgb is read as straight colour at the pixel's stored alpha before premultiplying. On
    // a pixel with alpha 0 the result stays 0.
    p = premultiply((p & 0xFF000000u) | (std::uint32_t(rgb) & 0xFFFFFF));
    markDirty();
}

int BitmapData::getPixel32(int x, int y) const {
    if (!_pixels || x < 0 || y < 0 || x >= _width || y >= _height) return 0;
    cairo_surface_flush(_surface);
    // The int cast keeps the bit pattern, so pixels with alpha 0x80 or more read as negative ints.
    return int(unpremultiply(_pixels[std::size_t(y) * _stride + x]));
}

void BitmapData::setPixel32(int x, int y, int argb) {
    if (!_pixels || x < 0 || y < 0 || x >= _width || y >= _height) return;
    cairo_surface_flush(_surface);
    std::uint32_t c = std::uint32_t(argb);
    // Opaque bitmaps force alpha to 255, so setPixel32 cannot make their pixels transparent.
    if (!_transparent) c |= 0xFF000000u;
    _pixels[std::size_t(y) * _stride + x] = premultiply(c);
    markDirty();
}

}  // namespace nme::display
