/*
 * Builds the tile kernel pair, drawBand and blendSpan, once per instruction set by including the
 * same span and band sources into a namespace whose V type wraps that set's registers: generic
 * (SSE2, or plain loops without it), AVX2 and AVX-512. The last two exist only on x86 and are
 * compiled under per-function target attributes, so only their functions use the wider
 * instructions. On first use the processor is probed once and the sets it can run are listed from
 * narrowest to widest; best() returns the widest, available() the whole list.
 */
#include "nme/render/TileKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "nme/render/Pixels.h"
#include "rt/Numbers.h"

#if defined(__x86_64__) || defined(__i386__)
// Gates the AVX2 and AVX-512 namespaces and the processor probe below; elsewhere only the generic
// set is built.
#define NME_TILE_X86 1
#include <immintrin.h>
#endif

// Each instruction set below defines a vector type V of N pixels and includes the span routines
// (TileSpans.inc) and the band loops (TileRaster.inc) written over it; every set gives the same
// bytes. V offers, on Reg (N pixels) and Mask (the first few lanes):
//   all, first(n), load/store (whole or masked; masked-off lanes load as 0),
//   zero, set16, set32, broadcast64, ramp32(base, step) (base + i step in lane i),
//   unpacklo8/unpackhi8/packus16 (bytes to 16-bit channels and back), mulhi16, mullo16, add16,
//   xor_, and_, alpha16 (each pixel's alpha over its four channels), add32, min32, max32,
//   gather(origin, stride, u, v, mask) (the pixels at 16.16 tile coordinates), allZero,
//   allEqual32(a, b, mask).

// The span routines inline into the band loops: a call per row of a 26-pixel tile costs more
// than the arithmetic.
#define NME_SPAN inline __attribute__((always_inline))

namespace nme::render {

// Any processor: SSE2 where the baseline has it, plain C++ otherwise.
namespace generic {
namespace {

#if defined(__SSE2__)
// Four pixels per register. Mask is a lane count, not a bit pattern, so the masked load and store
// go through a small stack copy.
struct V {
    using Reg = __m128i;
    using Mask = int;  // how many lanes
    static constexpr int N = 4;
    // The lane count is capped at N: first(6) gives 4, first(3) gives 3.
    static NME_SPAN Mask first(int n) { return n < N ? n : N; }
    static NME_SPAN Reg load(const std::uint32_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
    static NME_SPAN Reg load(const std::uint32_t* p, Mask m) {
        // Zeroed so the lanes past m load as 0, and the copy reads only m pixels, never past the
        // end of a short tail.
        std::uint32_t part[N] = {};
        std::memcpy(part, p, std::size_t(m) * 4);
        return load(part);
    }
    static NME_SPAN void store(std::uint32_t* p, Reg v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
    // The whole register goes to a temporary and only its first m pixels are copied out, so the
    // pixels after the tail are left as they were.
    static NME_SPAN void store(std::uint32_t* p, Mask m, Reg v) {
        std::uint32_t part[N];
        store(part, v);
        std::memcpy(p, part, std::size_t(m) * 4);
    }
    static NME_SPAN Reg zero() { return _mm_setzero_si128(); }
    static NME_SPAN Reg set16(short v) { return _mm_set1_epi16(v); }
    static NME_SPAN Reg set32(int v) { return _mm_set1_epi32(v); }
    static NME_SPAN Reg broadcast64(std::uint64_t v) { return _mm_set1_epi64x(static_cast<long long>(v)); }
    // Unsigned arithmetic, so a large step wraps instead of overflowing: base 0x10000 and step
    // 0x8000 give 0x10000, 0x18000, 0x20000, 0x28000.
    static NME_SPAN Reg ramp32(std::int32_t base, std::int32_t step) {
        const std::uint32_t b = std::uint32_t(base), s = std::uint32_t(step);
        return _mm_setr_epi32(int(b), int(b + s), int(b + 2 * s), int(b + 3 * s));
    }
    static NME_SPAN Reg unpacklo8(Reg a, Reg b) { return _mm_unpacklo_epi8(a, b); }
    static NME_SPAN Reg unpackhi8(Reg a, Reg b) { return _mm_unpackhi_epi8(a, b); }
    static NME_SPAN Reg packus16(Reg a, Reg b) { return _mm_packus_epi16(a, b); }
    static NME_SPAN Reg mulhi16(Reg a, Reg b) { return _mm_mulhi_epu16(a, b); }
    static NME_SPAN Reg mullo16(Reg a, Reg b) { return _mm_mullo_epi16(a, b); }
    static NME_SPAN Reg add16(Reg a, Reg b) { return _mm_add_epi16(a, b); }
    static NME_SPAN Reg xor_(Reg a, Reg b) { return _mm_xor_si128(a, b); }
    static NME_SPAN Reg and_(Reg a, Reg b) { return _mm_and_si128(a, b); }
    // A pixel unpacked to 16-bit channels fills one 64-bit group with alpha in its top word; the
    // 0xFF shuffle copies that word across all four words of each half.
    static NME_SPAN Reg alpha16(Reg a) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xFF), 0xFF); }
    static NME_SPAN Reg add32(Reg a, Reg b) { return _mm_add_epi32(a, b); }
    // SSE2 has no signed 32-bit min or max (they arrive with SSE4.1), so both are built from a
    // greater-than compare and a bitwise select.
    static NME_SPAN Reg min32(Reg a, Reg b) {
        const Reg greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, b), _mm_andnot_si128(greater, a));
    }
    static NME_SPAN Reg max32(Reg a, Reg b) {
        const Reg greater = _mm_cmpgt_epi32(a, b);
        return _mm_or_si128(_mm_and_si128(greater, a), _mm_andnot_si128(greater, b));
    }
    static NME_SPAN Reg gather(const std::uint32_t* origin, int stride, Reg u, Reg v, Mask m) {
        std::int32_t us[N], vs[N];
        std::uint32_t out[N] = {};
        store(reinterpret_cast<std::uint32_t*>(us), u);
        store(reinterpret_cast<std::uint32_t*>(vs), v);
        for (int l = 0; l < m; ++l) out[l] = origin[std::ptrdiff_t(vs[l] >> 16) * stride + (us[l] >> 16)];
        return load(out);
    }
    // Each equal 32-bit lane sets four mask bits, so all sixteen bits set means every lane is
    // zero.
    static NME_SPAN bool allZero(Reg a) { return _mm_movemask_epi8(_mm_cmpeq_epi32(a, zero())) == 0xFFFF; }
    static NME_SPAN bool allEqual32(Reg a, Reg b, Mask m) {
        // One bit per lane for the first m lanes: m = 3 gives 0b0111, matched against the per-lane
        // bits of the float movemask.
        const int lanes = (1 << m) - 1;
        return (_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))) & lanes) == lanes;
    }
};

#include "nme/render/TileSpans.inc"
#else
// Scales each channel by its multiplier over 256: a factor of 256 keeps the channel, 128 halves it
// (0xC8 × 128 >> 8 = 100). Index 0 is blue and 3 is alpha, following the ARGB32 byte layout.
inline std::uint32_t scalePixel(std::uint32_t p, const Mult& m) {
    std::uint32_t b = ((p & 0xFF) * m.c[0]) >> 8;
    std::uint32_t g = (((p >> 8) & 0xFF) * m.c[1]) >> 8;
    std::uint32_t r = (((p >> 16) & 0xFF) * m.c[2]) >> 8;
    std::uint32_t a = ((p >> 24) * m.c[3]) >> 8;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// In the scalar build the per-draw constants are just the four multipliers.
struct Consts {
    Mult m;
};
inline Consts makeConsts(const Mult& m) { return {m}; }

// Source over destination per pixel, the source scaled first when Tinted.
template <bool Tinted>
void blendRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    for (int i = 0; i < n; ++i) dst[i] = over(Tinted ? scalePixel(src[i], k.m) : src[i], dst[i]);
}
template <bool Tinted>
void writeRow(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) {
    for (int i = 0; i < n; ++i) dst[i] = Tinted ? scalePixel(src[i], k.m) : src[i];
}
template <bool Tinted>
void writeBlock(std::uint32_t* dst, int dstStride, const std::uint32_t* src, int srcStride, int n, int rows,
                const Consts& k) {
    for (int y = 0; y < rows; ++y) writeRow<Tinted>(dst + std::ptrdiff_t(y) * dstStride, src + std::ptrdiff_t(y) * srcStride, n, k);
}
void blendRowTested(std::uint32_t* dst, const std::uint32_t* src, int n, const Consts& k) { blendRow<false>(dst, src, n, k); }
// Steps the 16.16 coordinates by du and dv in unsigned arithmetic, then clamps each to [0, maxU]
// and [0, maxV] before taking the pixel, so steps past an edge repeat the edge pixel. With fu =
// 0x8000, du = 0x10000 and maxU = 0x2FFFF the columns are 0, 1, 2, 2. Write overwrites the
// destination; otherwise the sample is blended over it.
template <bool Tinted, bool Write>
void sampleRow(std::uint32_t* dst, const std::uint32_t* origin, int imageStride, int n, std::int32_t fu,
               std::int32_t fv, std::int32_t du, std::int32_t dv, std::int32_t maxU, std::int32_t maxV,
               const Consts& k) {
    std::uint32_t u = std::uint32_t(fu), v = std::uint32_t(fv);
    for (int i = 0; i < n; ++i, u += std::uint32_t(du), v += std::uint32_t(dv)) {
        const std::int32_t cu = std::clamp(std::int32_t(u), 0, maxU), cv = std::clamp(std::int32_t(v), 0, maxV);
        const std::uint32_t s = origin[std::ptrdiff_t(cv >> 16) * imageStride + (cu >> 16)];
        if (Write)
            writeRow<Tinted>(dst + i, &s, 1, k);
        else
            blendRow<Tinted>(dst + i, &s, 1, k);
    }
}
#endif

#include "nme/render/TileRaster.inc"

}  // namespace
}  // namespace generic

#if defined(NME_TILE_X86)

// Eight pixels a step, tails through a lane mask.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma,bmi2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma,bmi2")
#endif
namespace avx2 {
namespace {

// Eight pixels per register. Mask is a whole register whose lanes are all ones where kept, the
// form maskload, maskstore and the masked gather read.
struct V {
    using Reg = __m256i;
    using Mask = __m256i;
    static constexpr int N = 8;
    static NME_SPAN Reg lanes() { return _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7); }
    // A lane is kept when n exceeds its index: n = 3 keeps lanes 0 to 2, and any n of 8 or more
    // keeps all eight.
    static NME_SPAN Mask first(int n) { return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes()); }
    static NME_SPAN Reg load(const std::uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
    static NME_SPAN Reg load(const std::uint32_t* p, Mask m) {
        // Masked-off lanes are not read and come back zero, so a tail ending at the row's edge
        // touches nothing beyond it.
        return _mm256_maskload_epi32(reinterpret_cast<const int*>(p), m);
    }
    static NME_SPAN void store(std::uint32_t* p, Reg v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
    static NME_SPAN void store(std::uint32_t* p, Mask m, Reg v) { _mm256_maskstore_epi32(reinterpret_cast<int*>(p), m, v); }
    static NME_SPAN Reg zero() { return _mm256_setzero_si256(); }
    static NME_SPAN Reg set16(short v) { return _mm256_set1_epi16(v); }
    static NME_SPAN Reg set32(int v) { return _mm256_set1_epi32(v); }
    static NME_SPAN Reg broadcast64(std::uint64_t v) { return _mm256_set1_epi64x(static_cast<long long>(v)); }
    static NME_SPAN Reg ramp32(std::int32_t base, std::int32_t step) {
        // Lane i holds base + i × step; mullo keeps the low 32 bits, so it wraps like the SSE2
        // ramp.
        return _mm256_add_epi32(_mm256_set1_epi32(base), _mm256_mullo_epi32(lanes(), _mm256_set1_epi32(step)));
    }
    static NME_SPAN Reg unpacklo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
    static NME_SPAN Reg unpackhi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
    static NME_SPAN Reg packus16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
    static NME_SPAN Reg mulhi16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
    static NME_SPAN Reg mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
    static NME_SPAN Reg add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
    static NME_SPAN Reg xor_(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
    static NME_SPAN Reg and_(Reg a, Reg b) { return _mm256_and_si256(a, b); }
    // The byte shuffle works inside each 128-bit half, so the control repeats per half: bytes 6
    // and 7 are the alpha word of the first pixel in each 64-bit group, 14 and 15 that of the
    // second.
    static NME_SPAN Reg alpha16(Reg a) {
        const __m256i spread = _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7, 6, 7, 6, 7,
                                                6, 7, 14, 15, 14, 15, 14, 15, 14, 15);
        return _mm256_shuffle_epi8(a, spread);
    }
    static NME_SPAN Reg add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
    static NME_SPAN Reg min32(Reg a, Reg b) { return _mm256_min_epi32(a, b); }
    static NME_SPAN Reg max32(Reg a, Reg b) { return _mm256_max_epi32(a, b); }
    // The index is row × stride + column in pixels; the scale of 4 turns it into bytes. Masked-off
    // lanes keep the zero source and are not loaded.
    static NME_SPAN Reg gather(const std::uint32_t* origin, int stride, Reg u, Reg v, Mask m) {
        const Reg index = _mm256_add_epi32(_mm256_mullo_epi32(_mm256_srli_epi32(v, 16), _mm256_set1_epi32(stride)),
                                           _mm256_srli_epi32(u, 16));
        return _mm256_mask_i32gather_epi32(zero(), reinterpret_cast<const int*>(origin), index, m, 4);
    }
    // testz reports true when a AND a has no bit set, that is, when every lane is zero.
    static NME_SPAN bool allZero(Reg a) { return _mm256_testz_si256(a, a); }
    // testc reports true when every bit set in m is also set in the comparison, so each kept lane
    // must be equal and the others are ignored.
    static NME_SPAN bool allEqual32(Reg a, Reg b, Mask m) { return _mm256_testc_si256(_mm256_cmpeq_epi32(a, b), m); }
};

#include "nme/render/TileSpans.inc"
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

// Sixteen pixels per register; Mask is a k-register with one bit per lane.
struct V {
    using Reg = __m512i;
    using Mask = __mmask16;
    static constexpr int N = 16;
    // No branch (bzhi reads only the low byte of its count, hence the min).
    static NME_SPAN Mask first(int n) { return Mask(_bzhi_u32(0xFFFFu, unsigned(std::min(n, N)))); }
    static NME_SPAN Reg load(const std::uint32_t* p) { return _mm512_loadu_si512(p); }
    static NME_SPAN Reg load(const std::uint32_t* p, Mask m) { return _mm512_maskz_loadu_epi32(m, p); }
    static NME_SPAN void store(std::uint32_t* p, Reg v) { _mm512_storeu_si512(p, v); }
    static NME_SPAN void store(std::uint32_t* p, Mask m, Reg v) { _mm512_mask_storeu_epi32(p, m, v); }
    static NME_SPAN Reg zero() { return _mm512_setzero_si512(); }
    static NME_SPAN Reg set16(short v) { return _mm512_set1_epi16(v); }
    static NME_SPAN Reg set32(int v) { return _mm512_set1_epi32(v); }
    static NME_SPAN Reg broadcast64(std::uint64_t v) { return _mm512_set1_epi64(static_cast<long long>(v)); }
    static NME_SPAN Reg ramp32(std::int32_t base, std::int32_t step) {
        // Lane indices 0 to 15, scaled by step and added to base, as in the narrower sets.
        const Reg lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
        return _mm512_add_epi32(_mm512_set1_epi32(base), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(step)));
    }
    static NME_SPAN Reg unpacklo8(Reg a, Reg b) { return _mm512_unpacklo_epi8(a, b); }
    static NME_SPAN Reg unpackhi8(Reg a, Reg b) { return _mm512_unpackhi_epi8(a, b); }
    static NME_SPAN Reg packus16(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }
    static NME_SPAN Reg mulhi16(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
    static NME_SPAN Reg mullo16(Reg a, Reg b) { return _mm512_mullo_epi16(a, b); }
    static NME_SPAN Reg add16(Reg a, Reg b) { return _mm512_add_epi16(a, b); }
    static NME_SPAN Reg xor_(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
    static NME_SPAN Reg and_(Reg a, Reg b) { return _mm512_and_si512(a, b); }
    static NME_SPAN Reg alpha16(Reg a) {
        // The same 16-byte control as the AVX2 alpha16, broadcast to all four 128-bit lanes
        // because the shuffle stays inside each one.
        const __m512i spread = _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
        return _mm512_shuffle_epi8(a, spread);
    }
    static NME_SPAN Reg add32(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
    static NME_SPAN Reg min32(Reg a, Reg b) { return _mm512_min_epi32(a, b); }
    static NME_SPAN Reg max32(Reg a, Reg b) { return _mm512_max_epi32(a, b); }
    static NME_SPAN Reg gather(const std::uint32_t* origin, int stride, Reg u, Reg v, Mask m) {
        const Reg index = _mm512_add_epi32(_mm512_mullo_epi32(_mm512_srli_epi32(v, 16), _mm512_set1_epi32(stride)),
                                           _mm512_srli_epi32(u, 16));
        // The AVX-512 form takes the mask before the index and the base after it; masked-off lanes
        // keep the zero source.
        return _mm512_mask_i32gather_epi32(zero(), m, index, origin, 4);
    }
    // The test sets a mask bit for each lane where a AND a is nonzero; no bit set means all lanes
    // are zero.
    static NME_SPAN bool allZero(Reg a) { return _mm512_test_epi32_mask(a, a) == 0; }
    // The comparison runs only in the lanes of m, so the result equals m exactly when every kept
    // lane matches.
    static NME_SPAN bool allEqual32(Reg a, Reg b, Mask m) { return _mm512_mask_cmpeq_epi32_mask(m, a, b) == m; }
};

#include "nme/render/TileSpans.inc"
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

// Each set pairs that namespace's drawBand and blendSpan with a name that callers can show.
const TileKernels genericSet{generic::drawBand, generic::blendSpan, "generic"};
#if defined(NME_TILE_X86)
const TileKernels avx2Set{avx2::drawBand, avx2::blendSpan, "avx2"};
const TileKernels avx512Set{avx512::drawBand, avx512::blendSpan, "avx512"};
#endif

// Sets are listed from narrowest to widest. Generic is always first, so count is at least 1 and
// best() never indexes below zero.
struct Available {
    const TileKernels* sets[3];
    std::size_t count = 0;
    Available() {
        sets[count++] = &genericSet;
#if defined(NME_TILE_X86)
        // __builtin_cpu_supports reads data that __builtin_cpu_init fills in; calling it first
        // keeps the queries valid even during static initialisation.
        __builtin_cpu_init();
        if (__builtin_cpu_supports("avx2")) sets[count++] = &avx2Set;
        // Added after the AVX2 set and only with it, so on a machine that has both, the AVX-512
        // set comes last.
        if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
            __builtin_cpu_supports("avx512vl"))
            sets[count++] = &avx512Set;
#endif
    }
};

// The function-local static runs detection once, on first call, with initialisation that C++ makes
// thread-safe.
const Available& availableSets() {
    static const Available a;
    return a;
}

}  // namespace

// The last entry is the widest supported set: AVX-512 when present, else AVX2, else generic.
const TileKernels& TileKernels::best() {
    const Available& a = availableSets();
    return *a.sets[a.count - 1];
}

// Fills count with the number of entries in the returned array: 1 to 3, in the order generic,
// AVX2, AVX-512, as supported. On an AVX2-only machine, count is 2. The array lives for the rest
// of the program.
const TileKernels* const* TileKernels::available(std::size_t& count) {
    const Available& a = availableSets();
    count = a.count;
    return a.sets;
}

}  // namespace nme::render
