#include "nme/render/TileKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nme/render/Pixels.h"
#include "rt/Numbers.h"

#if defined(__x86_64__) || defined(__i386__)
#define NME_TILE_X86 1
#include <immintrin.h>
#endif

// Premultiplied source over destination, per channel: s' = s × m >> 8 (tinted), then
// s' + round(d × (255 − alpha(s')) / 255). Every set below gives the same bytes.

// The span routines inline into the band loops: a call per row of a 26-pixel tile costs more
// than the arithmetic.
#define NME_SPAN inline __attribute__((always_inline))

namespace nme::render {

namespace {

inline std::uint32_t scalePixel(std::uint32_t p, const Mult& m) {
    std::uint32_t b = ((p & 0xFF) * m.c[0]) >> 8;
    std::uint32_t g = (((p >> 8) & 0xFF) * m.c[1]) >> 8;
    std::uint32_t r = (((p >> 16) & 0xFF) * m.c[2]) >> 8;
    std::uint32_t a = ((p >> 24) * m.c[3]) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// Nearest samples of a row into `out`, 16.16 steps from (fu, fv), clamped into the tile.
inline void sampleNearestScalar(std::uint32_t* out, const std::uint32_t* origin, int imageStride, int n,
                                std::uint32_t fu, std::uint32_t fv, std::int32_t du, std::int32_t dv,
                                std::int32_t maxU, std::int32_t maxV) {
    for (int i = 0; i < n; ++i, fu += std::uint32_t(du), fv += std::uint32_t(dv)) {
        const std::int32_t cu = std::clamp(std::int32_t(fu), 0, maxU), cv = std::clamp(std::int32_t(fv), 0, maxV);
        out[i] = origin[std::ptrdiff_t(cv >> 16) * imageStride + (cu >> 16)];
    }
}

}  // namespace

// Any processor: plain C++, with SSE2 for the blend where the baseline has it.
namespace generic {
namespace {

struct Consts {
    Mult m;
};
inline Consts makeConsts(const Mult& m) { return {m}; }

#if defined(__SSE2__)
// Two pixels as eight 16-bit channels: s (already scaled) over d.
inline __m128i over16(__m128i s, __m128i d) {
    const __m128i c255 = _mm_set1_epi16(255), c128 = _mm_set1_epi16(128), c257 = _mm_set1_epi16(257);
    __m128i ia = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF), c255);
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, ia), c128);
    return _mm_add_epi16(s, _mm_mulhi_epu16(t, c257));
}
#endif

template <bool Tinted>
NME_SPAN void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    std::uint64_t q;
    std::memcpy(&q, k.m.c, 8);
    const __m128i m16 = _mm_set1_epi64x(static_cast<long long>(q));
    for (; i + 4 <= n; i += 4) {
        __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        __m128i slo, shi;
        if constexpr (Tinted) {
            slo = _mm_mulhi_epu16(_mm_unpacklo_epi8(zero, s), m16);
            shi = _mm_mulhi_epu16(_mm_unpackhi_epi8(zero, s), m16);
        } else {
            slo = _mm_unpacklo_epi8(s, zero);
            shi = _mm_unpackhi_epi8(s, zero);
        }
        __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        __m128i rlo = over16(slo, _mm_unpacklo_epi8(d, zero)), rhi = over16(shi, _mm_unpackhi_epi8(d, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(rlo, rhi));
    }
#endif
    for (; i < n; ++i) dst[i] = over(Tinted ? scalePixel(src[i], k.m) : src[i], dst[i]);
}

template <bool Tinted>
NME_SPAN void writeRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    if constexpr (Tinted) {
        for (int i = 0; i < n; ++i) dst[i] = scalePixel(src[i], k.m);
    } else {
        std::memcpy(dst, src, std::size_t(n) * 4);
    }
}

template <bool Tinted>
NME_SPAN void writeBlock(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int n, int rows,
                         const Consts& k) {
    for (int y = 0; y < rows; ++y) writeRow<Tinted>(dst + std::ptrdiff_t(y) * dstStride, src + std::ptrdiff_t(y) * srcStride, n, k);
}

NME_SPAN void blendRowTested(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    // Runs of fully transparent or fully opaque pixels are skipped or copied.
    int i = 0;
    while (i < n) {
        const std::uint32_t a = src[i] >> 24;
        if (a == 0) {
            ++i;
        } else if (a == 255) {
            dst[i] = src[i];
            ++i;
        } else {
            int j = i + 1;
            while (j < n && (src[j] >> 24) - 1 < 254) ++j;
            blendRow<false>(dst + i, src + i, j - i, k);
            i = j;
        }
    }
}

template <bool Tinted, bool Write>
NME_SPAN void sampleRow(std::uint32_t* dst, const std::uint32_t* origin, int imageStride, int n, std::int32_t fu,
               std::int32_t fv, std::int32_t du, std::int32_t dv, std::int32_t maxU, std::int32_t maxV,
               const Consts& k) {
    constexpr int CHUNK = 256;
    std::uint32_t row[CHUNK];
    for (int x = 0; x < n; x += CHUNK) {
        const int m = std::min(CHUNK, n - x);
        const std::uint32_t u = std::uint32_t(fu) + std::uint32_t(x) * std::uint32_t(du);
        const std::uint32_t v = std::uint32_t(fv) + std::uint32_t(x) * std::uint32_t(dv);
        sampleNearestScalar(row, origin, imageStride, m, u, v, du, dv, maxU, maxV);
        if (Write)
            writeRow<Tinted>(dst + x, row, m, k);
        else
            blendRow<Tinted>(dst + x, row, m, k);
    }
}

#include "nme/render/TileRaster.inc"

}  // namespace
}  // namespace generic

#if defined(NME_TILE_X86)

// Eight pixels a step.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,bmi2")
#endif
namespace avx2 {
namespace {

struct Consts {
    __m256i m;
};
inline Consts makeConsts(const Mult& m) {
    std::uint64_t q;
    std::memcpy(&q, m.c, 8);
    return {_mm256_set1_epi64x(static_cast<long long>(q))};
}

inline __m256i tailMask(int n) {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
}

template <bool Tinted>
NME_SPAN __m256i scale8(__m256i s, const Consts& k) {
    if constexpr (!Tinted) return s;
    const __m256i zero = _mm256_setzero_si256();
    __m256i lo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), k.m);
    __m256i hi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), k.m);
    return _mm256_packus_epi16(lo, hi);
}

template <bool Tinted>
NME_SPAN __m256i blend8(__m256i s, __m256i d, const Consts& k) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i c255 = _mm256_set1_epi16(255), c128 = _mm256_set1_epi16(128), c257 = _mm256_set1_epi16(257);
    // Spreads each pixel's alpha over its four 16-bit channels.
    const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                            6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
    __m256i slo, shi;
    if constexpr (Tinted) {
        slo = _mm256_mulhi_epu16(_mm256_unpacklo_epi8(zero, s), k.m);
        shi = _mm256_mulhi_epu16(_mm256_unpackhi_epi8(zero, s), k.m);
    } else {
        slo = _mm256_unpacklo_epi8(s, zero);
        shi = _mm256_unpackhi_epi8(s, zero);
    }
    __m256i ialo = _mm256_xor_si256(_mm256_shuffle_epi8(slo, spread), c255);
    __m256i iahi = _mm256_xor_si256(_mm256_shuffle_epi8(shi, spread), c255);
    __m256i tlo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), ialo), c128);
    __m256i thi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), iahi), c128);
    tlo = _mm256_add_epi16(slo, _mm256_mulhi_epu16(tlo, c257));
    thi = _mm256_add_epi16(shi, _mm256_mulhi_epu16(thi, c257));
    return _mm256_packus_epi16(tlo, thi);
}

template <bool Tinted>
NME_SPAN void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), blend8<Tinted>(s, d, k));
    }
    if (i < n) {
        const __m256i mask = tailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, blend8<Tinted>(s, d, k));
    }
}

template <bool Tinted>
NME_SPAN void writeRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), scale8<Tinted>(s, k));
    }
    if (i < n) {
        const __m256i mask = tailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, scale8<Tinted>(s, k));
    }
}

template <bool Tinted>
NME_SPAN void writeBlock(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int n, int rows,
                         const Consts& k) {
    const int full = n & ~7;
    const __m256i mask = tailMask(n - full);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* d = dst + std::ptrdiff_t(y) * dstStride;
        const std::uint32_t* s = src + std::ptrdiff_t(y) * srcStride;
        for (int i = 0; i < full; i += 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i),
                                scale8<Tinted>(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i)), k));
        if (full < n)
            _mm256_maskstore_epi32(reinterpret_cast<int*>(d + full), mask,
                                   scale8<Tinted>(_mm256_maskload_epi32(reinterpret_cast<const int*>(s + full), mask), k));
    }
}

NME_SPAN void blendRowTested(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    const __m256i alpha = _mm256_set1_epi32(int(0xFF000000u)), zero = _mm256_setzero_si256();
    for (int i = 0; i < n; i += 8) {
        const __m256i mask = n - i >= 8 ? _mm256_set1_epi32(-1) : tailMask(n - i);
        __m256i s = _mm256_maskload_epi32(reinterpret_cast<const int*>(src + i), mask);
        __m256i sa = _mm256_and_si256(s, alpha);
        if (_mm256_testz_si256(sa, sa)) continue;  // nothing to add
        __m256i opaque = _mm256_cmpeq_epi32(sa, alpha);
        if (_mm256_testc_si256(opaque, mask)) {  // every pixel covers
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, s);
            continue;
        }
        (void)zero;
        __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
        _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, blend8<false>(s, d, k));
    }
}

template <bool Tinted, bool Write>
NME_SPAN void sampleRow(std::uint32_t* dst, const std::uint32_t* origin, int imageStride, int n, std::int32_t fu,
               std::int32_t fv, std::int32_t du, std::int32_t dv, std::int32_t maxU, std::int32_t maxV,
               const Consts& k) {
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), zero = _mm256_setzero_si256();
    __m256i u = _mm256_add_epi32(_mm256_set1_epi32(fu), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(du)));
    __m256i v = _mm256_add_epi32(_mm256_set1_epi32(fv), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(dv)));
    const __m256i stepU = _mm256_set1_epi32(int(std::uint32_t(du) * 8)), stepV = _mm256_set1_epi32(int(std::uint32_t(dv) * 8));
    const __m256i hiU = _mm256_set1_epi32(maxU), hiV = _mm256_set1_epi32(maxV), stride = _mm256_set1_epi32(imageStride);
    const int* base = reinterpret_cast<const int*>(origin);
    for (int i = 0; i < n; i += 8) {
        const __m256i mask = n - i >= 8 ? _mm256_set1_epi32(-1) : tailMask(n - i);
        __m256i cu = _mm256_min_epi32(_mm256_max_epi32(u, zero), hiU);
        __m256i cv = _mm256_min_epi32(_mm256_max_epi32(v, zero), hiV);
        __m256i idx = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(cv, 16), stride), _mm256_srli_epi32(cu, 16));
        __m256i s = _mm256_mask_i32gather_epi32(zero, base, idx, mask, 4);
        __m256i r;
        if constexpr (Write) {
            r = scale8<Tinted>(s, k);
        } else {
            __m256i d = _mm256_maskload_epi32(reinterpret_cast<const int*>(dst + i), mask);
            r = blend8<Tinted>(s, d, k);
        }
        if (n - i >= 8)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), r);
        else
            _mm256_maskstore_epi32(reinterpret_cast<int*>(dst + i), mask, r);
        u = _mm256_add_epi32(u, stepU);
        v = _mm256_add_epi32(v, stepV);
    }
}

#include "nme/render/TileRaster.inc"

}  // namespace
}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

// Sixteen pixels a step, tails through a lane mask.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,bmi2,avx512f,avx512bw,avx512vl"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,bmi2,avx512f,avx512bw,avx512vl")
// GCC 12's _mm512_undefined_epi32 initialises a value from itself, which this warning reports
// in every masked intrinsic that inlines here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
namespace avx512 {
namespace {

struct Consts {
    __m512i m;
};
inline Consts makeConsts(const Mult& m) {
    std::uint64_t q;
    std::memcpy(&q, m.c, 8);
    return {_mm512_set1_epi64(static_cast<long long>(q))};
}

inline __mmask16 tailMask(int n) { return n >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << n) - 1); }

template <bool Tinted>
NME_SPAN __m512i scale16(__m512i s, const Consts& k) {
    if constexpr (!Tinted) return s;
    const __m512i zero = _mm512_setzero_si512();
    __m512i lo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, s), k.m);
    __m512i hi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, s), k.m);
    return _mm512_packus_epi16(lo, hi);
}

template <bool Tinted>
NME_SPAN __m512i blend16(__m512i s, __m512i d, const Consts& k) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i c255 = _mm512_set1_epi16(255), c128 = _mm512_set1_epi16(128), c257 = _mm512_set1_epi16(257);
    const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
    __m512i slo, shi;
    if constexpr (Tinted) {
        slo = _mm512_mulhi_epu16(_mm512_unpacklo_epi8(zero, s), k.m);
        shi = _mm512_mulhi_epu16(_mm512_unpackhi_epi8(zero, s), k.m);
    } else {
        slo = _mm512_unpacklo_epi8(s, zero);
        shi = _mm512_unpackhi_epi8(s, zero);
    }
    __m512i ialo = _mm512_xor_si512(_mm512_shuffle_epi8(slo, spread), c255);
    __m512i iahi = _mm512_xor_si512(_mm512_shuffle_epi8(shi, spread), c255);
    __m512i tlo = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpacklo_epi8(d, zero), ialo), c128);
    __m512i thi = _mm512_add_epi16(_mm512_mullo_epi16(_mm512_unpackhi_epi8(d, zero), iahi), c128);
    tlo = _mm512_add_epi16(slo, _mm512_mulhi_epu16(tlo, c257));
    thi = _mm512_add_epi16(shi, _mm512_mulhi_epu16(thi, c257));
    return _mm512_packus_epi16(tlo, thi);
}

template <bool Tinted>
NME_SPAN void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    for (int i = 0; i < n; i += 16) {
        const __mmask16 mask = tailMask(n - i);
        __m512i s = _mm512_maskz_loadu_epi32(mask, src + i);
        __m512i d = _mm512_maskz_loadu_epi32(mask, dst + i);
        _mm512_mask_storeu_epi32(dst + i, mask, blend16<Tinted>(s, d, k));
    }
}

template <bool Tinted>
NME_SPAN void writeRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    for (int i = 0; i < n; i += 16) {
        const __mmask16 mask = tailMask(n - i);
        _mm512_mask_storeu_epi32(dst + i, mask, scale16<Tinted>(_mm512_maskz_loadu_epi32(mask, src + i), k));
    }
}

template <bool Tinted>
NME_SPAN void writeBlock(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int n, int rows,
                         const Consts& k) {
    const int full = n & ~15;
    const __mmask16 mask = tailMask(n - full);
    for (int y = 0; y < rows; ++y) {
        std::uint32_t* d = dst + std::ptrdiff_t(y) * dstStride;
        const std::uint32_t* s = src + std::ptrdiff_t(y) * srcStride;
        for (int i = 0; i < full; i += 16) _mm512_storeu_si512(d + i, scale16<Tinted>(_mm512_loadu_si512(s + i), k));
        if (full < n) _mm512_mask_storeu_epi32(d + full, mask, scale16<Tinted>(_mm512_maskz_loadu_epi32(mask, s + full), k));
    }
}

NME_SPAN void blendRowTested(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    const __m512i alpha = _mm512_set1_epi32(int(0xFF000000u));
    for (int i = 0; i < n; i += 16) {
        const __mmask16 mask = tailMask(n - i);
        __m512i s = _mm512_maskz_loadu_epi32(mask, src + i);
        __m512i sa = _mm512_and_si512(s, alpha);
        if (!_mm512_test_epi32_mask(sa, sa)) continue;  // nothing to add
        if (_mm512_mask_cmpeq_epi32_mask(mask, sa, alpha) == mask) {  // every pixel covers
            _mm512_mask_storeu_epi32(dst + i, mask, s);
            continue;
        }
        __m512i d = _mm512_maskz_loadu_epi32(mask, dst + i);
        _mm512_mask_storeu_epi32(dst + i, mask, blend16<false>(s, d, k));
    }
}

template <bool Tinted, bool Write>
NME_SPAN void sampleRow(std::uint32_t* dst, const std::uint32_t* origin, int imageStride, int n, std::int32_t fu,
               std::int32_t fv, std::int32_t du, std::int32_t dv, std::int32_t maxU, std::int32_t maxV,
               const Consts& k) {
    const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m512i zero = _mm512_setzero_si512();
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(fu), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(du)));
    __m512i v = _mm512_add_epi32(_mm512_set1_epi32(fv), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(dv)));
    const __m512i stepU = _mm512_set1_epi32(int(std::uint32_t(du) * 16)), stepV = _mm512_set1_epi32(int(std::uint32_t(dv) * 16));
    const __m512i hiU = _mm512_set1_epi32(maxU), hiV = _mm512_set1_epi32(maxV), stride = _mm512_set1_epi32(imageStride);
    for (int i = 0; i < n; i += 16) {
        const __mmask16 mask = tailMask(n - i);
        __m512i cu = _mm512_min_epi32(_mm512_max_epi32(u, zero), hiU);
        __m512i cv = _mm512_min_epi32(_mm512_max_epi32(v, zero), hiV);
        __m512i idx = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(cv, 16), stride), _mm512_srli_epi32(cu, 16));
        __m512i s = _mm512_mask_i32gather_epi32(zero, mask, idx, origin, 4);
        __m512i r;
        if constexpr (Write) {
            r = scale16<Tinted>(s, k);
        } else {
            r = blend16<Tinted>(s, _mm512_maskz_loadu_epi32(mask, dst + i), k);
        }
        _mm512_mask_storeu_epi32(dst + i, mask, r);
        u = _mm512_add_epi32(u, stepU);
        v = _mm512_add_epi32(v, stepV);
    }
}

#include "nme/render/TileRaster.inc"

}  // namespace
}  // namespace avx512
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC diagnostic pop
#pragma GCC pop_options
#endif

#endif  // NME_TILE_X86

#undef NME_SPAN

namespace {

const TileKernels genericSet{generic::drawBand, generic::blendSpan, "generic"};
#if defined(NME_TILE_X86)
const TileKernels avx2Set{avx2::drawBand, avx2::blendSpan, "avx2"};
const TileKernels avx512Set{avx512::drawBand, avx512::blendSpan, "avx512"};
#endif

struct Available {
    const TileKernels* sets[3];
    std::size_t count = 0;
    Available() {
        sets[count++] = &genericSet;
#if defined(NME_TILE_X86)
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) sets[count++] = &avx2Set;
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            sets[count++] = &avx512Set;
#endif
    }
};

const Available& availableSets() {
    static const Available a;
    return a;
}

}  // namespace

const TileKernels& TileKernels::best() {
    const Available& a = availableSets();
    return *a.sets[a.count - 1];
}

const TileKernels* const* TileKernels::available(std::size_t& count) {
    const Available& a = availableSets();
    count = a.count;
    return a.sets;
}

}  // namespace nme::render
