#include "nme/render/TileRenderer.h"

#include <algorithm>
#include <cmath>

#include "nme/render/Pixels.h"

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace nme::render {

namespace {

std::uint16_t toMult(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 256;
    return std::uint16_t(v * 256 + 0.5);
}

inline std::uint32_t scalePixel(std::uint32_t p, const std::uint16_t m[4]) {
    std::uint32_t b = ((p & 0xFF) * m[0]) >> 8;
    std::uint32_t g = (((p >> 8) & 0xFF) * m[1]) >> 8;
    std::uint32_t r = (((p >> 16) & 0xFF) * m[2]) >> 8;
    std::uint32_t a = ((p >> 24) * m[3]) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

#if defined(__SSE2__)
inline __m128i over16(__m128i s, __m128i d, __m128i c255, __m128i c128) {
    // s, d: two pixels as eight 16-bit channels.
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
    __m128i ia = _mm_sub_epi16(c255, a);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, ia), c128);
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_add_epi16(s, t);
}
#endif

}  // namespace

namespace {

void blendSpanScalar(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4], bool plain) {
    for (int i = 0; i < n; ++i) {
        std::uint32_t s = plain ? src[i] : scalePixel(src[i], mult);
        dst[i] = over(s, dst[i]);
    }
}

#if defined(__SSE2__)
void blendSpanSse2(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4]) {
    bool plain = mult[0] == 256 && mult[1] == 256 && mult[2] == 256 && mult[3] == 256;
    int i = 0;
    const __m128i zero = _mm_setzero_si128();
    const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128);
    const __m128i alphaMask = _mm_set1_epi32(int(0xFF000000u));
    const __m128i m16 = _mm_set_epi16(short(mult[3]), short(mult[2]), short(mult[1]), short(mult[0]), short(mult[3]),
                                      short(mult[2]), short(mult[1]), short(mult[0]));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i sa = _mm_and_si128(s, alphaMask);
        // Four transparent source pixels change nothing.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xFFFF) continue;
        __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
        if (!plain) {
            slo = _mm_srli_epi16(_mm_mullo_epi16(slo, m16), 8);
            shi = _mm_srli_epi16(_mm_mullo_epi16(shi, m16), 8);
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, alphaMask)) == 0xFFFF) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), s);
            continue;
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i rlo = over16(slo, _mm_unpacklo_epi8(d, zero), c255, c128);
        __m128i rhi = over16(shi, _mm_unpackhi_epi8(d, zero), c255, c128);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(rlo, rhi));
    }
    blendSpanScalar(dst + i, src + i, n - i, mult, plain);
}

// Eight premultiplied pixels: `s` scaled by `m16` (unless `plain`), then over `d`.
__attribute__((target("avx2"))) inline __m256i blend8(__m256i s, __m256i d, __m256i m16, bool plain) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128);
    // Spreads each pixel's alpha over its four 16-bit channels.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7, 6,
                                            7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i slo = _mm256_unpacklo_epi8(s, zero), shi = _mm256_unpackhi_epi8(s, zero);
    if (!plain) {
        slo = _mm256_srli_epi16(_mm256_mullo_epi16(slo, m16), 8);
        shi = _mm256_srli_epi16(_mm256_mullo_epi16(shi, m16), 8);
    }
    __m256i dlo = _mm256_unpacklo_epi8(d, zero), dhi = _mm256_unpackhi_epi8(d, zero);
    __m256i ialo = _mm256_sub_epi16(c255, _mm256_shuffle_epi8(slo, spread));
    __m256i iahi = _mm256_sub_epi16(c255, _mm256_shuffle_epi8(shi, spread));
    __m256i tlo = _mm256_add_epi16(_mm256_mullo_epi16(dlo, ialo), c128);
    __m256i thi = _mm256_add_epi16(_mm256_mullo_epi16(dhi, iahi), c128);
    tlo = _mm256_srli_epi16(_mm256_add_epi16(tlo, _mm256_srli_epi16(tlo, 8)), 8);
    thi = _mm256_srli_epi16(_mm256_add_epi16(thi, _mm256_srli_epi16(thi, 8)), 8);
    return _mm256_packus_epi16(_mm256_add_epi16(slo, tlo), _mm256_add_epi16(shi, thi));
}

// The same with eight pixels a step, for processors that have AVX2 (checked at run time).
__attribute__((target("avx2"))) void blendSpanAvx2(std::uint32_t* dst, const std::uint32_t* src, int n,
                                                   const std::uint16_t mult[4]) {
    bool plain = mult[0] == 256 && mult[1] == 256 && mult[2] == 256 && mult[3] == 256;
    int i = 0;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alphaMask = _mm256_set1_epi32(int(0xFF000000u));
    const __m256i m16 = _mm256_set_epi16(short(mult[3]), short(mult[2]), short(mult[1]), short(mult[0]), short(mult[3]),
                                         short(mult[2]), short(mult[1]), short(mult[0]), short(mult[3]), short(mult[2]),
                                         short(mult[1]), short(mult[0]), short(mult[3]), short(mult[2]), short(mult[1]),
                                         short(mult[0]));
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i sa = _mm256_and_si256(s, alphaMask);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1) continue;
        if (plain && _mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, alphaMask)) == -1) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), s);
            continue;
        }
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8(s, d, m16, plain));
    }
    if (i < n) {
        // The last one to seven pixels through a lane mask.
        const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
        __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), lanes);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, blend8(s, d, m16, plain));
    }
}
#endif

using SpanFn = void (*)(std::uint32_t*, const std::uint32_t*, int, const std::uint16_t*);

SpanFn pickSpan() {
#if defined(__SSE2__)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2")) return blendSpanAvx2;
    return blendSpanSse2;
#else
    return [](std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t* mult) {
        blendSpanScalar(dst, src, n, mult, mult[0] == 256 && mult[1] == 256 && mult[2] == 256 && mult[3] == 256);
    };
#endif
}

const SpanFn spanFn = pickSpan();

}  // namespace

void TileRenderer::blendSpan(std::uint32_t* dst, const std::uint32_t* src, int n, const std::uint16_t mult[4]) {
    spanFn(dst, src, n, mult);
}

void TileRenderer::draw(const PixelTarget& target, const display::Tilesheet& sheet, const display::Graphics::Quad* quads,
                        std::size_t count, const display::Affine& m, const Tint& tint, bool smooth) {
    const display::BitmapData* image = sheet.image().get();
    if (!image || !image->pixels() || !target.pixels || target.x0 >= target.x1 || target.y0 >= target.y1) return;
    const std::uint32_t* img = image->pixels();
    const int imgStride = image->stride();
    constexpr int CHUNK = 256;
    std::uint32_t row[CHUNK];

    for (std::size_t qi = 0; qi < count; ++qi) {
        const display::Graphics::Quad& q = quads[qi];
        const display::Tilesheet::Tile* tile = sheet.tile(q.tile);
        if (!tile || tile->sw <= 0 || tile->sh <= 0) continue;
        std::uint16_t mult[4];
        double alpha = double(q.alpha) * tint.alpha;
        mult[3] = toMult(alpha);
        if (mult[3] == 0) continue;
        mult[0] = toMult(std::clamp(double(q.blue) * tint.blue, 0.0, 1.0) * alpha);
        mult[1] = toMult(std::clamp(double(q.green) * tint.green, 0.0, 1.0) * alpha);
        mult[2] = toMult(std::clamp(double(q.red) * tint.red, 0.0, 1.0) * alpha);

        // Tile pixel (u, v), counted from the tile rectangle's top-left, to the target.
        display::Affine quad{q.a, q.b, q.c, q.d, q.x - (q.a * tile->cx + q.c * tile->cy),
                             q.y - (q.b * tile->cx + q.d * tile->cy)};
        display::Affine f = quad.then(m);
        // The part of the tile inside the image, in tile pixels.
        const int ox = int(std::floor(tile->x + 0.5)), oy = int(std::floor(tile->y + 0.5));
        const int u0 = tile->sx - ox, v0 = tile->sy - oy, u1 = u0 + tile->sw, v1 = v0 + tile->sh;
        // Tile pixel (u0, v0) is image pixel (sx, sy).
        const std::uint32_t* origin = img + std::size_t(tile->sy) * imgStride + tile->sx;

        if (f.a == 1 && f.b == 0 && f.c == 0 && f.d == 1 && !smooth) {
            // Unscaled: a pixel copy at the rounded position.
            double fx = std::ceil(f.tx - 0.5), fy = std::ceil(f.ty - 0.5);
            if (!(std::abs(fx) < 1e9 && std::abs(fy) < 1e9)) continue;
            int ix = int(fx), iy = int(fy);
            int dx0 = std::max(ix + u0, target.x0), dx1 = std::min(ix + u1, target.x1);
            int dy0 = std::max(iy + v0, target.y0), dy1 = std::min(iy + v1, target.y1);
            if (dx0 >= dx1 || dy0 >= dy1) continue;
            for (int y = dy0; y < dy1; ++y)
                blendSpan(target.pixels + std::size_t(y) * target.stride + dx0,
                          origin + std::ptrdiff_t(y - iy - v0) * imgStride + (dx0 - ix - u0), dx1 - dx0, mult);
            continue;
        }

        display::Affine inv = f.inverse();
        double det = f.a * f.d - f.b * f.c;
        if (det == 0 || !std::isfinite(det)) continue;
        // Bounding box of the quad on the target.
        double bx0 = 1e300, by0 = 1e300, bx1 = -1e300, by1 = -1e300;
        for (int corner = 0; corner < 4; ++corner) {
            double u = corner & 1 ? u1 : u0, v = corner & 2 ? v1 : v0;
            double px = f.mapX(u, v), py = f.mapY(u, v);
            bx0 = std::min(bx0, px);
            bx1 = std::max(bx1, px);
            by0 = std::min(by0, py);
            by1 = std::max(by1, py);
        }
        if (!(bx1 > target.x0 && bx0 < target.x1 && by1 > target.y0 && by0 < target.y1)) continue;
        int ry0 = int(std::max(std::floor(by0), double(target.y0))), ry1 = int(std::min(std::ceil(by1), double(target.y1)));
        int cx0 = int(std::max(std::floor(bx0), double(target.x0))), cx1 = int(std::min(std::ceil(bx1), double(target.x1)));
        for (int y = ry0; y < ry1; ++y) {
            // Tile coordinates of the pixel centre (x + 0.5, y + 0.5) are linear in x.
            double cy = y + 0.5;
            double uRow = inv.a * 0.5 + inv.c * cy + inv.tx, vRow = inv.b * 0.5 + inv.d * cy + inv.ty;
            double lo = cx0, hi = cx1;
            // u0 <= uRow + x * inv.a < u1, and the same for v.
            auto limit = [&](double start, double slope, double min, double max) {
                if (slope == 0) {
                    if (!(start >= min && start < max)) hi = lo - 1;
                    return;
                }
                double a = (min - start) / slope, b = (max - start) / slope;
                if (slope > 0) {
                    lo = std::max(lo, std::ceil(a));
                    hi = std::min(hi, std::ceil(b));
                } else {
                    // Here x > b and x <= a.
                    lo = std::max(lo, std::floor(b) + 1);
                    hi = std::min(hi, std::floor(a) + 1);
                }
            };
            limit(uRow, inv.a, u0, u1);
            limit(vRow, inv.b, v0, v1);
            if (!(lo < hi)) continue;
            int xs = int(lo), xe = int(hi);
            std::uint32_t* drow = target.pixels + std::size_t(y) * target.stride;
            // 16.16 fixed point from the tile rectangle's corner (u0, v0) along the span.
            const std::int64_t du = std::llround(inv.a * 65536), dv = std::llround(inv.b * 65536);
            const std::int64_t maxU = std::int64_t(u1 - u0 - 1) << 16, maxV = std::int64_t(v1 - v0 - 1) << 16;
            for (int x = xs; x < xe; x += CHUNK) {
                int n = std::min(CHUNK, xe - x);
                std::int64_t fu = std::llround((uRow + x * inv.a - u0) * 65536);
                std::int64_t fv = std::llround((vRow + x * inv.b - v0) * 65536);
                if (!smooth) {
                    for (int k = 0; k < n; ++k, fu += du, fv += dv) {
                        std::int64_t cu = std::clamp<std::int64_t>(fu, 0, maxU), cv = std::clamp<std::int64_t>(fv, 0, maxV);
                        row[k] = origin[std::ptrdiff_t(cv >> 16) * imgStride + std::ptrdiff_t(cu >> 16)];
                    }
                } else {
                    for (int k = 0; k < n; ++k, fu += du, fv += dv) {
                        // Sample between the four pixels around (u − 0.5, v − 0.5).
                        std::int64_t cu = std::clamp<std::int64_t>(fu - 32768, 0, maxU);
                        std::int64_t cv = std::clamp<std::int64_t>(fv - 32768, 0, maxV);
                        int iu = int(cu >> 16), iv = int(cv >> 16);
                        std::uint32_t wu = std::uint32_t(cu >> 8) & 0xFF, wv = std::uint32_t(cv >> 8) & 0xFF;
                        int iu2 = std::min(iu + 1, u1 - u0 - 1), iv2 = std::min(iv + 1, v1 - v0 - 1);
                        const std::uint32_t* r0 = origin + std::ptrdiff_t(iv) * imgStride;
                        const std::uint32_t* r1 = origin + std::ptrdiff_t(iv2) * imgStride;
                        std::uint32_t p00 = r0[iu], p01 = r0[iu2], p10 = r1[iu], p11 = r1[iu2];
                        std::uint32_t out = 0;
                        for (int sh = 0; sh < 32; sh += 8) {
                            std::uint32_t top = ((p00 >> sh) & 0xFF) * (256 - wu) + ((p01 >> sh) & 0xFF) * wu;
                            std::uint32_t bottom = ((p10 >> sh) & 0xFF) * (256 - wu) + ((p11 >> sh) & 0xFF) * wu;
                            out |= (((top * (256 - wv) + bottom * wv) >> 16) & 0xFF) << sh;
                        }
                        row[k] = out;
                    }
                }
                blendSpan(drow + x, row, n, mult);
            }
        }
    }
}

}  // namespace nme::render
