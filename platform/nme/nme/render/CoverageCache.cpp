#include "nme/render/CoverageCache.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"

namespace nme::render {

// Runs keep their coordinates in 16 bits.
static_assert(display::BitmapData::MAX_SIDE <= 0xFFFF);

CoverageCache::Use CoverageCache::use(const display::Graphics& g, const display::Affine& m, int x0, int y0, int x1,
                                      int y1, int width, int height) {
    if (!_enabled) return Use::Direct;
    const Key key{g.version(), m, x0, y0, x1, y1, width, height};
    if (_valid && key == _key) {
        // Drawn before as they are now: a capture takes every paint.
        _again = true;
        if (_state == State::Taken) return Use::Replay;
        return _state == State::Deferred ? Use::Capture : Use::Direct;
    }
    _key = key;
    _valid = true;
    _again = false;
    // Bitmap fills and tile batches are not solid colours.
    bool solid = std::int64_t(width) * height <= MAX_TARGET_PIXELS;
    for (const display::Graphics::Command& c : g.commands())
        solid = solid && c.kind != display::Graphics::Command::BitmapFill && c.kind != display::Graphics::Command::Tiles;
    if (solid) return Use::Capture;
    _state = State::Refused;
    release();
    return Use::Direct;
}

void CoverageCache::beginCapture() {
    _paints.clear();
    _spans.clear();
    // The last capture's sightings are read by this one; the shapes kept before it are found by
    // looking up, so only its keeps and this capture's need noting.
    _lastSightings.swap(_sightings);
    _sightings.clear();
    _keptNow ^= 1;
    if (_keptAny[_keptNow]) {
        for (std::size_t i = std::size_t(_keptNow); i < _keptSince.size(); i += 2) _keptSince[i] = 0;
        _keptAny[_keptNow] = false;
    }
    ++_capture;
    _deferred = false;
    _deferring = 0;
    _noted = 0;
    // A draw of the same commands blends all that the last one blended or took and kept: that
    // saving is had at once, so that takes before the paints blended are paid for too. What the
    // last left unspent pays for later takes (enough for a paint of a quarter of the draw at most:
    // what affords takes at once), so that each is taken in the end; and every draw may take a
    // small paint, so that a few paints start being taken.
    const std::int64_t left = _again ? std::clamp<std::int64_t>(_credit, 0, CREDIT_SPENT * _units / 4) : 0;
    _lastKept = _again ? _kept : 0;
    _credit = left + CREDIT_SPENT * 2 * PAINT_PIXELS + CREDIT_EARNED * _lastKept;
    _credited = 0;
    _lastUnits = _again ? _units : 0;
    _units = 0;
    _kept = 0;
    _blended = 0;
    _assessed = false;
}

void CoverageCache::count(std::int64_t cost) {
    _units += cost;
    _credit += CREDIT_SHARE * cost;
}

std::int64_t CoverageCache::costOf(const PixelBox& box) {
    return PAINT_PIXELS + std::int64_t(std::max(box.x1 - box.x0, 0)) * std::max(box.y1 - box.y0, 0);
}

void CoverageCache::creditKept() {
    for (; _credited < _paints.size(); ++_credited) {
        const Paint& p = _paints[_credited];
        if (p.shape < 0) continue;
        const Shape& s = _shapes[std::size_t(p.shape)];
        const std::int64_t cost = costOf({s.x0, s.y0, s.x1, s.y1});
        count(cost);
        // Past what was had at once.
        _credit += CREDIT_EARNED * (std::max(_blended + cost, _lastKept) - std::max(_blended, _lastKept));
        _blended += cost;
        _kept += cost;
    }
}

bool CoverageCache::affords(const Lookup* shape, const PixelBox& box) {
    creditKept();
    const std::int64_t cost = costOf(box);
    count(cost);
    if (!shape) return true;
    const std::int64_t spend = CREDIT_SPENT * cost;
    // The draw's size is known once the same commands were met before; until then, what was met.
    if (spend <= _credit || 4 * cost > std::max(_units, _lastUnits)) {
        _credit -= spend;
        _kept += cost;
        return true;
    }
    // Still known after a change, to be taken then.
    markSeen(shape->hash);
    _assessed = true;
    return false;
}

bool CoverageCache::takeNow(const Lookup* shape) {
    if (_again) return true;
    if (!shape) return false;
    // Noted again, so that a shape taken every time but never kept (one the clip cuts) stays known.
    markSeen(shape->hash);
    return shape->seen;
}

std::size_t CoverageCache::seenWord(std::uint64_t hash) const {
    // The high bits: the low ones place shapes in _slots.
    return std::size_t(hash >> 44) & (_seen.size() / 2 - 1);
}

std::uint64_t CoverageCache::seenBits(std::uint64_t hash) {
    return std::uint64_t(1) << ((hash >> 32) & 63) | std::uint64_t(1) << ((hash >> 38) & 63);
}

bool CoverageCache::wasSeen(std::uint64_t hash) const {
    if (_seen.empty()) return false;
    const std::size_t word = seenWord(hash);
    const std::uint64_t bits = seenBits(hash);
    return ((_seen[2 * word] | _seen[2 * word + 1]) & bits) == bits;
}

void CoverageCache::markSeen(std::uint64_t hash) {
    if (_seen.empty()) _seen.assign(SEEN_LEAST / 32, 0);
    std::uint64_t& word = _seen[2 * seenWord(hash) + std::size_t(_seenNow)];
    const std::uint64_t bits = seenBits(hash);
    if ((word & bits) == bits) return;
    word |= bits;
    ++_noted;
    // A generation is full at one shape in SEEN_SPARSITY bits; the older one is then forgotten.
    if (++_seenCount * SEEN_SPARSITY >= _seen.size() * 32) {
        _seenNow ^= 1;
        for (std::size_t i = std::size_t(_seenNow); i < _seen.size(); i += 2) _seen[i] = 0;
        _seenCount = 0;
    }
}

void CoverageCache::defer() {
    _deferred = true;
    ++_deferring;
    // One drawn at its first sighting was not placed: its cost is mostly what any paint costs.
    if (!_assessed) count(PAINT_PIXELS);
    _assessed = false;
}

namespace {

// Eight bytes of a row as one word, byte i in bits 8i..8i+7.
inline std::uint64_t word8(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
}
static_assert(std::endian::native == std::endian::little);

}  // namespace

bool CoverageCache::take(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1) {
    return takeRows(command, a8, stride, x0, y0, x1, y1, nullptr, 0, 0);
}

bool CoverageCache::takeBlending(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1,
                                 std::uint32_t* pixels, int pixelStride, std::uint32_t colour) {
    // A box holds a run a pixel at most: then the take cannot fail once part of it is blended.
    if (std::int64_t(_spans.size()) + std::int64_t(x1 - x0) * (y1 - y0) > std::int64_t(MAX_SPANS)) return false;
    return takeRows(command, a8, stride, x0, y0, x1, y1, pixels, pixelStride, colour);
}

bool CoverageCache::takeRows(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1,
                             std::uint32_t* pixels, int pixelStride, std::uint32_t colour) {
    Paint paint{command, std::uint32_t(_spans.size()), 0, true};
    bool fits = true;
    PixelBox taken{x1, y1, x0, y0};
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* const row = a8 + std::ptrdiff_t(y) * stride;
        // Runs are the stretches of one value between the places where the value changes: the
        // covered ones are taken. `value` is the byte before x (none before x0: zero). `first` and
        // `last` bound the covered bytes of the row.
        unsigned value = 0;
        int start = x0, first = -1, last = x0;
        auto endRun = [&](int at) {
            if (value == 0) return;
            if (fits && _spans.size() < MAX_SPANS)
                _spans.push_back({std::uint16_t(y), std::uint16_t(start), std::uint16_t(at - start), std::uint8_t(value)});
            else
                fits = false;
            if (first < 0) first = start;
            last = at;
        };
        auto change = [&](int at) {
            endRun(at);
            value = row[at];
            start = at;
        };
        int x = x0;
#if defined(__SSE2__)
        // Sixteen bytes at a time: most of a box around outlines is empty, and a fill's runs are long.
        for (; x + 16 <= x1; x += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
            const __m128i before = _mm_or_si128(_mm_slli_si128(v, 1), _mm_cvtsi32_si128(int(value)));
            unsigned changes = ~unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, before))) & 0xFFFFu;
            for (; changes != 0; changes &= changes - 1) change(x + std::countr_zero(changes));
        }
#endif
        for (; x < x1; ++x)
            if (row[x] != value) change(x);
        endRun(x1);
        if (first >= 0) {
            // While the row is at hand: a blend through the whole stretch, gaps and all, costs
            // less than one a run.
            if (pixels)
                blendCoverage(pixels + std::ptrdiff_t(y) * pixelStride + first, row + first, last - first, colour);
            // Only what lies between covered bytes needs zeroing for the next capture.
            std::memset(row + first, 0, std::size_t(last - first));
            taken = {std::min(taken.x0, first), std::min(taken.y0, y), std::max(taken.x1, last), y + 1};
        }
    }
    if (!fits) {
        _spans.resize(paint.first);
        return false;
    }
    paint.count = std::uint32_t(_spans.size() - paint.first);
    _paints.push_back(paint);
    _taken = taken;
    return true;
}

void CoverageCache::skip(std::uint32_t command) { _paints.push_back({command, std::uint32_t(_spans.size()), 0, false}); }

void CoverageCache::endCapture(bool complete) {
    // What the paints blended since the last take earned is left for the next draw.
    creditKept();
    // A draw of commands first met could take only what was seen before: its share was no saving.
    if (!_again) _credit = 0;
    _deferredCount = _deferring;
    if (!complete) {
        _state = State::Refused;
        release();
        return;
    }
    _state = _deferred ? State::Deferred : State::Taken;
    dropStaleShapes();
    // Room for the shapes seen once in a capture in each generation, so that few are forgotten
    // before they come again. Those only noted so far are forgotten when it grows; kept ones are
    // noted again, so that they are still looked for.
    if (_noted * SEEN_SPARSITY > _seen.size() * 32) {
        _seen.assign(std::bit_ceil(_noted * SEEN_SPARSITY) / 32, 0);
        _seenCount = 0;
        for (const Shape& shape : _shapes) _seen[2 * seenWord(shape.hash) + std::size_t(_seenNow)] |= seenBits(shape.hash);
    }
}

void CoverageCache::release() {
    // Nothing of it is used again; give the memory back.
    std::vector<Sighting>().swap(_sightings);
    std::vector<Sighting>().swap(_lastSightings);
    std::vector<std::uint64_t>().swap(_keptSince);
    _keptAny[0] = _keptAny[1] = false;
    std::vector<Paint>().swap(_paints);
    std::vector<Span>().swap(_spans);
    std::vector<Shape>().swap(_shapes);
    std::vector<std::int32_t>().swap(_forms);
    std::vector<Span>().swap(_shapeSpans);
    std::vector<Piece>().swap(_pieces);
    for (Found& f : _found) std::vector<std::int32_t>().swap(f.form);
    std::vector<std::uint64_t>().swap(_slots);
    std::vector<std::int32_t>().swap(_moved);
    std::vector<std::uint64_t>().swap(_seen);
    _seenCount = 0;
    ++_generation;
}

namespace {

std::uint64_t hashOf(const std::vector<std::int32_t>& form) {
    // Four lanes of eight bytes, so the multiplies overlap; of a long form, 512 of its words
    // spread over it (lookups compare whole forms: the hash only picks where to look).
    constexpr std::uint64_t K = 0xFF51AFD7ED558CCDu;
    const std::size_t n = form.size(), words = n / 2, step = words > 512 ? words / 512 : 1;
    std::uint64_t h[4] = {0x9E3779B97F4A7C15u ^ n, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u, 0x27D4EB2F165667C5u};
    std::size_t lane = 0;
    for (std::size_t i = 0; i < words; i += step, lane = (lane + 1) & 3) {
        std::uint64_t w;
        std::memcpy(&w, form.data() + 2 * i, sizeof w);
        h[lane] = (h[lane] ^ w) * K;
    }
    if (n % 2) h[lane] = (h[lane] ^ std::uint32_t(form.back())) * K;
    std::uint64_t x = h[0] ^ std::rotl(h[1], 17) ^ std::rotl(h[2], 31) ^ std::rotl(h[3], 47);
    x ^= x >> 29;
    x *= K;
    return x ^ (x >> 32);
}

}  // namespace

std::ptrdiff_t CoverageCache::findShape(std::uint64_t hash, const std::vector<std::int32_t>& form) const {
    if (_slots.empty()) return -1;
    const std::size_t mask = _slots.size() - 1;
    const std::uint64_t tag = hash & SLOT_TAG;
    for (std::size_t i = std::size_t(hash) & mask; _slots[i] != 0; i = (i + 1) & mask) {
        // The tag spares a look at shapes of other hashes.
        if ((_slots[i] & SLOT_TAG) != tag) continue;
        const std::size_t index = std::size_t(std::uint32_t(_slots[i]) - 1);
        const Shape& s = _shapes[index];
        if (s.hash == hash && s.formCount == form.size() &&
            std::equal(form.begin(), form.end(), _forms.begin() + std::ptrdiff_t(s.formFirst)))
            return std::ptrdiff_t(index);
    }
    return -1;
}

void CoverageCache::indexShape(std::size_t index) {
    const std::size_t mask = _slots.size() - 1;
    std::size_t i = std::size_t(_shapes[index].hash) & mask;
    while (_slots[i] != 0) i = (i + 1) & mask;
    _slots[i] = (_shapes[index].hash & SLOT_TAG) | std::uint32_t(index + 1);
}

CoverageCache::Lookup CoverageCache::find(const std::vector<std::int32_t>& form) const {
    // Paints of a frame drawn anew mostly take turns among a few kept shapes: those found last are
    // known by their form alone, until kept shapes move.
    for (const Found& f : _found)
        if (f.lookup.generation == _generation && f.lookup.shape >= 0 && f.form == form) return f.lookup;
    const std::uint64_t hash = hashOf(form);
    // Most shapes drawn for the first time are known to be so without a look at those kept.
    if (!wasSeen(hash)) return {hash, -1, _generation, false};
    const Lookup found{hash, findShape(hash, form), _generation, true};
    if (found.shape >= 0) {
        Found& last = _found[_foundNext];
        _foundNext ^= 1;
        last.form.assign(form.begin(), form.end());
        last.lookup = found;
    }
    return found;
}

std::ptrdiff_t CoverageCache::shapeOf(const Lookup& found) const {
    if (found.generation != _generation || found.shape < 0 || std::size_t(found.shape) >= _shapes.size() ||
        _shapes[std::size_t(found.shape)].hash != found.hash)
        return -1;
    return found.shape;
}

bool CoverageCache::reuse(std::uint32_t command, const Lookup& found, int ox, int oy, const PixelBox& clip) {
    const std::ptrdiff_t index = shapeOf(found);
    if (index < 0) return false;
    Shape& shape = _shapes[std::size_t(index)];
    const int dx = ox - shape.ox, dy = oy - shape.oy;
    // The runs lie inside the box their shape covers, so the box moved must stay in the clip;
    // this guards the pixels written.
    if (shape.spanCount != 0 && (std::int64_t(shape.y0) + dy < clip.y0 || std::int64_t(shape.y1) + dy > clip.y1 ||
         std::int64_t(shape.x0) + dx < clip.x0 || std::int64_t(shape.x1) + dx > clip.x1))
        return false;
    Paint paint{command, 0, shape.spanCount, true};
    paint.shape = std::int32_t(index);
    paint.dx = dx;
    paint.dy = dy;
    _paints.push_back(paint);
    shape.used = _capture;
    markSeen(shape.hash);
    return true;
}

const CoverageCache::Sighting* CoverageCache::lastSighting(std::size_t n) const {
    if (n >= _lastSightings.size()) return nullptr;
    const Sighting& s = _lastSightings[n];
    if (!s.met) return nullptr;
    if (!s.formed) return &s;
    if (s.found.shape >= 0) return shapeOf(s.found) >= 0 ? &s : nullptr;
    if (_keptSince.empty()) return &s;
    const std::size_t word = keptWord(s.found.hash);
    return ((_keptSince[2 * word] | _keptSince[2 * word + 1]) & keptBit(s.found.hash)) ? nullptr : &s;
}

void CoverageCache::sight(std::size_t n, const Sighting& s) {
    // Paints are met in order: mostly the next one.
    if (n < _sightings.size()) {
        _sightings[n] = s;
    } else {
        _sightings.resize(n);
        _sightings.push_back(s);
    }
    _sightings[n].met = true;
}

CoverageCache::Lookup CoverageCache::keep(const Lookup& found, const std::vector<std::int32_t>& form, int ox, int oy) {
    if (_paints.empty() || !_paints.back().taken || _paints.back().shape >= 0) return {found.hash, -1, _generation, true};
    const Paint& paint = _paints.back();
    // A lookup from before shapes were dropped is made again.
    Lookup lookup = found.generation == _generation ? found : find(form);
    // Kept shapes are noted as seen, so that find looks for them.
    markSeen(lookup.hash);
    lookup.seen = true;
    if (const std::ptrdiff_t index = shapeOf(lookup); index >= 0) {
        _shapes[std::size_t(index)].used = _capture;
        return lookup;
    }
    lookup.shape = -1;
    if (_shapeSpans.size() + paint.count > MAX_SPANS || _forms.size() + form.size() > MAX_SPANS) return lookup;
    Shape shape{lookup.hash, std::uint32_t(_forms.size()), std::uint32_t(form.size()), std::uint32_t(_shapeSpans.size()),
                paint.count, ox, oy, _capture, _taken.x0, _taken.y0, _taken.x1, _taken.y1};
    if (paint.count == 0) shape.x0 = shape.y0 = shape.x1 = shape.y1 = 0;
    _shapes.push_back(shape);
    if (_keptSince.empty()) _keptSince.assign(2 * KEPT_WORDS, 0);
    _keptSince[2 * keptWord(lookup.hash) + std::size_t(_keptNow)] |= keptBit(lookup.hash);
    _keptAny[_keptNow] = true;
    _forms.insert(_forms.end(), form.begin(), form.end());
    _shapeSpans.insert(_shapeSpans.end(), _spans.begin() + std::ptrdiff_t(paint.first),
                       _spans.begin() + std::ptrdiff_t(paint.first + paint.count));
    // At most half full.
    if (_shapes.size() * 2 > _slots.size()) {
        _slots.assign(std::max<std::size_t>(64, std::bit_ceil(_shapes.size() * 4)), 0);
        for (std::size_t i = 0; i < _shapes.size(); ++i) indexShape(i);
    } else {
        indexShape(_shapes.size() - 1);
    }
    lookup.shape = std::ptrdiff_t(_shapes.size() - 1);
    return lookup;
}

void CoverageCache::dropStaleShapes() {
    std::size_t total = _shapeSpans.size(), runs = 0;
    for (const Paint& p : _paints) runs += p.count;
    std::size_t budget = std::max(SHAPE_SPANS_LEAST, 4 * runs);
    // Paints drawn directly left no runs to count: the bound of the last capture that took all
    // holds until one takes all again, and such a capture (which costs about what drawing costs)
    // leaves the dropping to one that takes all, unless twice that bound is passed.
    if (_deferred) {
        budget = std::max(budget, _budget);
        if (total <= 2 * budget) return;
    } else {
        _budget = budget;
    }
    if (total <= budget) return;
    // Over the budget, the least recently used go until half of it is left: dropping (which
    // moves what is kept) then comes every few captures at most. The runs of the shapes last used
    // a captures ago, for a up to AGES (and older), say how many captures' shapes stay.
    constexpr std::uint32_t AGES = 64;
    std::size_t runsOfAge[AGES + 1] = {};
    for (const Shape& s : _shapes) runsOfAge[std::min(_capture - s.used, AGES)] += s.spanCount;
    std::uint32_t ages = 1;  // this capture's shapes always stay
    total = runsOfAge[0];
    while (ages <= AGES && total + runsOfAge[ages] <= budget / 2) total += runsOfAge[ages++];
    std::size_t kept = 0, forms = 0, spans = 0;
    _moved.assign(_shapes.size(), -1);
    for (std::size_t i = 0; i < _shapes.size(); ++i) {
        const Shape& s = _shapes[i];
        if (_capture - s.used >= ages) continue;
        _moved[i] = std::int32_t(kept);
        Shape moved = s;
        // Moved toward the front, in order: each copy lands before what it copies from.
        if (s.formFirst != forms)
            std::copy_n(_forms.begin() + std::ptrdiff_t(s.formFirst), s.formCount, _forms.begin() + std::ptrdiff_t(forms));
        if (s.spanFirst != spans)
            std::copy_n(_shapeSpans.begin() + std::ptrdiff_t(s.spanFirst), s.spanCount,
                        _shapeSpans.begin() + std::ptrdiff_t(spans));
        moved.formFirst = std::uint32_t(forms);
        moved.spanFirst = std::uint32_t(spans);
        // Its pieces stay where they were: laid out again when next blended.
        if (s.spanFirst != spans) moved.laidOut = 0;
        forms += s.formCount;
        spans += s.spanCount;
        _shapes[kept++] = moved;
    }
    _shapes.resize(kept);
    _forms.resize(forms);
    _shapeSpans.resize(spans);
    // This capture's paints use only shapes it used, which are all kept.
    for (Paint& p : _paints)
        if (p.shape >= 0) p.shape = _moved[std::size_t(p.shape)];
    // Sized to what is left, so that looking a shape up stays in a small table.
    _slots.assign(std::max<std::size_t>(64, std::bit_ceil(_shapes.size() * 4)), 0);
    for (std::size_t i = 0; i < _shapes.size(); ++i) indexShape(i);
    ++_generation;
}

std::uint32_t CoverageCache::solidPixel(double red, double green, double blue, double alpha) {
    // Cairo keeps a colour's premultiplied channels in 16 bits, rounded, and draws with their
    // high bytes.
    auto channel = [](double v) {
        v = std::clamp(v, 0.0, 1.0);
        return std::uint32_t(std::uint16_t(v * 65535.0 + 0.5)) >> 8;
    };
    alpha = std::clamp(alpha, 0.0, 1.0);
    return channel(alpha) << 24 | channel(std::clamp(red, 0.0, 1.0) * alpha) << 16 |
           channel(std::clamp(green, 0.0, 1.0) * alpha) << 8 | channel(std::clamp(blue, 0.0, 1.0) * alpha);
}

namespace {

// x × c / 255 on the two channels in bytes 0 and 2, rounded with `half` (0x80 rounds to nearest,
// 0x7F rounds an exact half down) in each.
inline std::uint32_t mulPair(std::uint32_t x, std::uint32_t c, std::uint32_t half) {
    const std::uint32_t t = (x & 0x00FF00FFu) * c + half * 0x00010001u;
    return ((t + ((t >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
}
inline std::uint32_t mul(std::uint32_t x, std::uint32_t c, std::uint32_t half) {
    return mulPair(x, c, half) | mulPair(x >> 8, c, half) << 8;
}

// d = k + d × f / 255 on every channel of n pixels, rounded with `half`. Callers keep each
// channel's sum within 255.
inline void mixRun(std::uint32_t* d, int n, std::uint32_t k, std::uint32_t f, std::uint32_t half) {
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), f16 = _mm_set1_epi16(short(f)), h16 = _mm_set1_epi16(short(half)),
                  k8 = _mm_set1_epi32(int(k));
    auto mix = [&](__m128i v) {
        __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), f16), h16);
        __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), f16), h16);
        lo = _mm_srli_epi16(_mm_add_epi16(lo, _mm_srli_epi16(lo, 8)), 8);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, _mm_srli_epi16(hi, 8)), 8);
        return _mm_add_epi8(_mm_packus_epi16(lo, hi), k8);
    };
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        __m128i* p = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(p, mix(_mm_loadu_si128(p)));
    }
    if (i + 2 <= n) {
        __m128i* p = reinterpret_cast<__m128i*>(d + i);
        _mm_storel_epi64(p, mix(_mm_loadl_epi64(p)));
        i += 2;
    }
    if (i < n) d[i] = std::uint32_t(_mm_cvtsi128_si32(mix(_mm_cvtsi32_si128(int(d[i])))));
#else
    for (int i = 0; i < n; ++i) d[i] = k + mul(d[i], f, half);
#endif
}

#if defined(__SSE2__)
// mixRun eight pixels at a time, where the processor has AVX2: wide fills are most of their time
// in it.
__attribute__((target("avx2"))) void mixRunAvx2(std::uint32_t* d, int n, std::uint32_t k, std::uint32_t f,
                                                std::uint32_t half) {
    const __m256i zero = _mm256_setzero_si256(), f16 = _mm256_set1_epi16(short(f)),
                  h16 = _mm256_set1_epi16(short(half)), k8 = _mm256_set1_epi32(int(k));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        __m256i* p = reinterpret_cast<__m256i*>(d + i);
        const __m256i v = _mm256_loadu_si256(p);
        __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(v, zero), f16), h16);
        __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(v, zero), f16), h16);
        lo = _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8);
        hi = _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8);
        _mm256_storeu_si256(p, _mm256_add_epi8(_mm256_packus_epi16(lo, hi), k8));
    }
    if (i < n) mixRun(d + i, n - i, k, f, half);
}
const bool hasAvx2 = __builtin_cpu_supports("avx2");
bool useAvx2 = hasAvx2;

// d = k + d × f / 255 on the pixels in the low half of v, as mixRun does; k8 holds k, f16 f in
// each lane.
inline __m128i mixLow(__m128i v, __m128i k8, __m128i f16, __m128i h16) {
    __m128i t = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(v, _mm_setzero_si128()), f16), h16);
    t = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    return _mm_add_epi8(_mm_packus_epi16(t, t), k8);
}

// mixRun on n pixels. Outlines are mostly runs of a pixel or two: those are mixed here, without
// the set-up of a longer run's loop.
inline void mixSpan(std::uint32_t* d, int n, std::uint32_t k, std::uint32_t f, std::uint32_t half, __m128i k8,
                    __m128i f16, __m128i h16) {
    if (n == 1) {
        *d = std::uint32_t(_mm_cvtsi128_si32(mixLow(_mm_cvtsi32_si128(int(*d)), k8, f16, h16)));
    } else if (n == 2) {
        __m128i* const p = reinterpret_cast<__m128i*>(d);
        _mm_storel_epi64(p, mixLow(_mm_loadl_epi64(p), k8, f16, h16));
    } else if (useAvx2 && n >= 8) {
        mixRunAvx2(d, n, k, f, half);
    } else {
        mixRun(d, n, k, f, half);
    }
}
#endif

// What coverage c makes of the colour: k = colour × c (the colour itself at full coverage), and
// the factor f of the destination, 255 − c for an opaque colour and 255 − k's alpha otherwise.
inline void mixOf(std::uint32_t colour, std::uint32_t c, bool opaque, std::uint32_t half, std::uint32_t& k,
                  std::uint32_t& f) {
    k = c == 255 ? colour : mul(colour, c, half);
    f = opaque ? 255 - c : 255 - (k >> 24);
}

// A pixel as blend() makes it through coverage c: k = colour × c, then k + d × f, f being 255 − c
// for an opaque colour and 255 − k's alpha for a translucent one. It is blend()'s own at 255, and
// leaves the pixel as it was at 0.
inline std::uint32_t blendPixel(std::uint32_t d, std::uint32_t c, std::uint32_t colour, bool opaque,
                                std::uint32_t half) {
    const std::uint32_t k = mul(colour, c, half);
    return k + mul(d, opaque ? 255 - c : 255 - (k >> 24), half);
}

// Pixels all of full coverage.
inline void blendFull(std::uint32_t* d, int n, std::uint32_t colour, bool opaque, std::uint32_t half) {
    if (opaque)
        std::fill_n(d, n, colour);
    else
        mixRun(d, n, colour, 255 - (colour >> 24), half);
}

#if defined(__SSE2__)
// blendPixel on four pixels, their coverage in the low four bytes of c; colour16: the colour's
// channels in 16-bit lanes, twice.
inline __m128i blend4(__m128i d, __m128i c, __m128i colour16, __m128i half16, bool opaque) {
    const __m128i zero = _mm_setzero_si128(), k255 = _mm_set1_epi16(255);
    c = _mm_unpacklo_epi8(c, c);
    c = _mm_unpacklo_epi16(c, c);  // each pixel's coverage in its four bytes
    const __m128i clo = _mm_unpacklo_epi8(c, zero), chi = _mm_unpackhi_epi8(c, zero);
    auto scale = [&](__m128i x, __m128i f) {
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, f), half16);
        return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    };
    const __m128i klo = scale(colour16, clo), khi = scale(colour16, chi);
    __m128i flo, fhi;
    if (opaque) {
        flo = _mm_sub_epi16(k255, clo);
        fhi = _mm_sub_epi16(k255, chi);
    } else {
        flo = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(klo, 0xFF), 0xFF));
        fhi = _mm_sub_epi16(k255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(khi, 0xFF), 0xFF));
    }
    const __m128i lo = _mm_add_epi16(klo, scale(_mm_unpacklo_epi8(d, zero), flo));
    const __m128i hi = _mm_add_epi16(khi, scale(_mm_unpackhi_epi8(d, zero), fhi));
    return _mm_packus_epi16(lo, hi);
}

inline void blend4At(std::uint32_t* d, const std::uint8_t* coverage, __m128i colour16, __m128i half16, bool opaque) {
    std::uint32_t c;
    std::memcpy(&c, coverage, 4);
    // A line of the target written, even with the pixels it held, costs a write-back later.
    if (c == 0) return;
    __m128i* p = reinterpret_cast<__m128i*>(d);
    _mm_storeu_si128(p, blend4(_mm_loadu_si128(p), _mm_cvtsi32_si128(int(c)), colour16, half16, opaque));
}

// The pixels before d's first cache line boundary in [0, n), one at a time to a 16-byte boundary,
// then four at a time, so that no group of four straddles two lines; returns how many.
inline int blendToLine(std::uint32_t* d, const std::uint8_t* coverage, int n, std::uint32_t colour, __m128i colour16,
                       __m128i half16, bool opaque, std::uint32_t half) {
    int i = 0;
    for (; i < n && reinterpret_cast<std::uintptr_t>(d + i) % 16 != 0; ++i)
        if (coverage[i]) d[i] = blendPixel(d[i], coverage[i], colour, opaque, half);
    for (; i + 4 <= n && reinterpret_cast<std::uintptr_t>(d + i) % 64 != 0; i += 4)
        blend4At(d + i, coverage + i, colour16, half16, opaque);
    return i;
}

// The last pixels, fewer than a line from a line boundary: four at a time, then one at a time.
inline void blendTail(std::uint32_t* d, const std::uint8_t* coverage, int n, std::uint32_t colour, __m128i colour16,
                      __m128i half16, bool opaque, std::uint32_t half) {
    int i = 0;
    for (; i + 4 <= n; i += 4) blend4At(d + i, coverage + i, colour16, half16, opaque);
    for (; i < n; ++i)
        if (coverage[i]) d[i] = blendPixel(d[i], coverage[i], colour, opaque, half);
}

// A cache line of the target (sixteen pixels) at a time: lines of no coverage are left untouched,
// those of full coverage filled or mixed as runs are, the rest blended four at a time.
void blendCoverageSse2(std::uint32_t* d, const std::uint8_t* coverage, int n, std::uint32_t colour) {
    const bool opaque = colour >> 24 == 255;
    const std::uint32_t half = opaque ? 0x7F : 0x80;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(char(0xFF)),
                  colour16 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero),
                  half16 = _mm_set1_epi16(short(half));
    int i = blendToLine(d, coverage, n, colour, colour16, half16, opaque, half);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, full)) == 0xFFFF) {
            blendFull(d + i, 16, colour, opaque, half);
            continue;
        }
        for (int j = 0; j < 16; j += 4) blend4At(d + i + j, coverage + i + j, colour16, half16, opaque);
    }
    blendTail(d + i, coverage + i, n - i, colour, colour16, half16, opaque, half);
}

// blendPixel on eight pixels, their coverage in c8 (byte i for pixel i).
__attribute__((target("avx2"))) inline __m256i blend8(__m256i d, std::uint64_t c8, __m256i colour16, __m256i half16,
                                                      bool opaque) {
    const __m256i zero = _mm256_setzero_si256(), k255 = _mm256_set1_epi16(255);
    const __m256i spread = _mm256_setr_epi8(0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6,
                                            6, 6, 7, 7, 7, 7);
    // Each pixel's coverage in its four bytes (a shuffle stays in its half: both hold all eight).
    const __m256i c = _mm256_shuffle_epi8(_mm256_set1_epi64x(static_cast<long long>(c8)), spread);
    const __m256i clo = _mm256_unpacklo_epi8(c, zero), chi = _mm256_unpackhi_epi8(c, zero);
    __m256i klo = _mm256_add_epi16(_mm256_mullo_epi16(colour16, clo), half16);
    __m256i khi = _mm256_add_epi16(_mm256_mullo_epi16(colour16, chi), half16);
    klo = _mm256_srli_epi16(_mm256_add_epi16(klo, _mm256_srli_epi16(klo, 8)), 8);
    khi = _mm256_srli_epi16(_mm256_add_epi16(khi, _mm256_srli_epi16(khi, 8)), 8);
    __m256i flo, fhi;
    if (opaque) {
        flo = _mm256_sub_epi16(k255, clo);
        fhi = _mm256_sub_epi16(k255, chi);
    } else {
        flo = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(klo, 0xFF), 0xFF));
        fhi = _mm256_sub_epi16(k255, _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(khi, 0xFF), 0xFF));
    }
    __m256i lo = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(d, zero), flo), half16);
    __m256i hi = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(d, zero), fhi), half16);
    lo = _mm256_add_epi16(klo, _mm256_srli_epi16(_mm256_add_epi16(lo, _mm256_srli_epi16(lo, 8)), 8));
    hi = _mm256_add_epi16(khi, _mm256_srli_epi16(_mm256_add_epi16(hi, _mm256_srli_epi16(hi, 8)), 8));
    return _mm256_packus_epi16(lo, hi);
}

__attribute__((target("avx2"))) inline void blend8At(std::uint32_t* d, const std::uint8_t* coverage, __m256i colour16,
                                                     __m256i half16, bool opaque) {
    __m256i* p = reinterpret_cast<__m256i*>(d);
    _mm256_storeu_si256(p, blend8(_mm256_loadu_si256(p), word8(coverage), colour16, half16, opaque));
}

// blendCoverageSse2, eight pixels at a time within a line.
__attribute__((target("avx2"))) void blendCoverageAvx2(std::uint32_t* d, const std::uint8_t* coverage, int n,
                                                       std::uint32_t colour) {
    const bool opaque = colour >> 24 == 255;
    const std::uint32_t half = opaque ? 0x7F : 0x80;
    const __m128i zero = _mm_setzero_si128(), full = _mm_set1_epi8(char(0xFF));
    const __m256i colour16 = _mm256_unpacklo_epi8(_mm256_set1_epi32(int(colour)), _mm256_setzero_si256()),
                  half16 = _mm256_set1_epi16(short(half));
    const __m128i colour16x4 = _mm_unpacklo_epi8(_mm_set1_epi32(int(colour)), zero),
                  half16x4 = _mm_set1_epi16(short(half));
    int i = blendToLine(d, coverage, n, colour, colour16x4, half16x4, opaque, half);
    for (; i + 16 <= n; i += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, zero)) == 0xFFFF) continue;
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, full)) == 0xFFFF) {
            if (opaque)
                std::fill_n(d + i, 16, colour);
            else
                mixRunAvx2(d + i, 16, colour, 255 - (colour >> 24), half);
            continue;
        }
        blend8At(d + i, coverage + i, colour16, half16, opaque);
        blend8At(d + i + 8, coverage + i + 8, colour16, half16, opaque);
    }
    blendTail(d + i, coverage + i, n - i, colour, colour16x4, half16x4, opaque, half);
}
#endif

}  // namespace

void CoverageCache::setAvx2(bool on) {
#if defined(__SSE2__)
    useAvx2 = on && hasAvx2;
#else
    (void)on;
#endif
}

void CoverageCache::blendCoverage(std::uint32_t* d, const std::uint8_t* coverage, int n, std::uint32_t colour) {
#if defined(__SSE2__)
    if (useAvx2)
        blendCoverageAvx2(d, coverage, n, colour);
    else
        blendCoverageSse2(d, coverage, n, colour);
#else
    const bool opaque = colour >> 24 == 255;
    const std::uint32_t half = opaque ? 0x7F : 0x80;
    for (int i = 0; i < n; ++i)
        if (coverage[i]) d[i] = blendPixel(d[i], coverage[i], colour, opaque, half);
#endif
}

bool CoverageCache::layOut(Shape& shape, int stride) {
    const Span* runs = _shapeSpans.data() + shape.spanFirst;
    // Offsets of 32 bits: a target the cache takes coverage for is far smaller than that.
    if (stride <= 0 || (std::int64_t(0xFFFF) + 1) * stride > std::int64_t(INT32_MAX)) return false;
    std::int16_t shadeOf[256];
    std::fill_n(shadeOf, 256, std::int16_t(-1));
    std::size_t shades = 0;
    for (std::size_t i = 0; i < shape.spanCount; ++i) {
        const std::uint8_t c = runs[i].coverage;
        if (shadeOf[c] >= 0) continue;
        if (shades == SHADES) {
            shape.laidOut = -1;
            return false;
        }
        shape.shades[shades] = c;
        shadeOf[c] = std::int16_t(shades++);
    }
    shape.shadeCount = std::uint8_t(shades);
    // Past 2^32 layouts, the mixes kept could name a shape's old shades.
    if (++_layouts == 0) {
        for (Mixes& m : _mixes) m.layout = 0;
        _layouts = 1;
    }
    shape.layout = _layouts;
    if (_pieces.size() < _shapeSpans.size()) _pieces.resize(_shapeSpans.size());
    Piece* pieces = _pieces.data() + shape.spanFirst;
    for (std::size_t i = 0; i < shape.spanCount; ++i)
        pieces[i] = {std::int32_t(runs[i].y) * stride + runs[i].x, runs[i].length,
                     std::uint8_t(shadeOf[runs[i].coverage])};
    shape.laidOut = stride;
    return true;
}

const CoverageCache::Mixes& CoverageCache::mixesOf(const Shape& shape, std::uint32_t colour) {
    for (const Mixes& m : _mixes)
        if (m.layout == shape.layout && m.colour == colour) return m;
    Mixes& m = _mixes[_mixNext];
    _mixNext = (_mixNext + 1) % std::size(_mixes);
    m.layout = shape.layout;
    m.colour = colour;
    const bool opaque = colour >> 24 == 255;
    const std::uint32_t half = opaque ? 0x7F : 0x80;
    for (std::size_t i = 0; i < shape.shadeCount; ++i) {
        const std::uint8_t c = shape.shades[i];
        Mix& mix = m.mix[i];
        mixOf(colour, c, opaque, half, mix.k, mix.f);
        std::fill_n(mix.k4, 4, mix.k);
        std::fill_n(mix.f8, 8, std::uint16_t(mix.f));
    }
    return m;
}

void CoverageCache::blendPaint(const Paint& p, std::uint32_t* pixels, int stride, std::uint32_t colour) {
#if defined(__SSE2__)
    if (p.shape >= 0 && std::size_t(p.shape) < _shapes.size()) {
        Shape& shape = _shapes[std::size_t(p.shape)];
        if (shape.spanCount == p.count && shape.spanCount != 0 &&
            (shape.laidOut == stride || (shape.laidOut == 0 && layOut(shape, stride)))) {
            const bool opaque = colour >> 24 == 255;
            const std::uint32_t half = opaque ? 0x7F : 0x80;
            const Mix* const mix = mixesOf(shape, colour).mix;
            const __m128i h16 = _mm_set1_epi16(short(half));
            std::uint32_t* const origin = pixels + std::ptrdiff_t(p.dy) * stride + p.dx;
            const Piece* pieces = _pieces.data() + shape.spanFirst;
            const std::size_t count = shape.spanCount;
            // As blend() asks for the pixels of the runs ahead.
            constexpr std::size_t AHEAD = 6;
            for (std::size_t i = 0; i < std::min(count, AHEAD); ++i) __builtin_prefetch(origin + pieces[i].offset, 1);
            for (std::size_t i = 0; i < count; ++i) {
                const Piece piece = pieces[i];
                std::uint32_t* const d = origin + piece.offset;
                if (i + AHEAD < count) __builtin_prefetch(origin + pieces[i + AHEAD].offset, 1);
                const Mix& m = mix[piece.shade];
                if (piece.length > 2 && opaque && m.k == colour && m.f == 0)
                    std::fill_n(d, piece.length, colour);
                else
                    mixSpan(d, piece.length, m.k, m.f, half, _mm_load_si128(reinterpret_cast<const __m128i*>(m.k4)),
                            _mm_load_si128(reinterpret_cast<const __m128i*>(m.f8)), h16);
            }
            return;
        }
    }
#endif
    blend(pixels, stride, runsOf(p), p.count, colour, p.dx, p.dy);
}

void CoverageCache::blend(std::uint32_t* pixels, int stride, const Span* spans, std::size_t count, std::uint32_t colour,
                          int dx, int dy) {
    // Cairo's two blends of a solid colour through coverage c. An opaque colour is mixed with the
    // destination, s × c + d × (255 − c), both rounded with 0x7F; a translucent one is scaled by
    // the coverage and put over the destination, s × c + d × (255 − its alpha), rounded to nearest.
    const bool opaque = colour >> 24 == 255;
    const std::uint32_t half = opaque ? 0x7F : 0x80;
    std::uint32_t* const origin = pixels + std::ptrdiff_t(dy) * stride + dx;
    auto at = [&](const Span& s) { return origin + std::ptrdiff_t(s.y) * stride + s.x; };
    // Outlines scatter their runs over the frame: the pixels of the run AHEAD places on are asked
    // for, and where they lie is kept (in a ring of RING) until their run comes.
    constexpr std::size_t AHEAD = 6, RING = 8;
    std::uint32_t* ahead[RING];
    for (std::size_t i = 0; i < std::min(count, AHEAD); ++i) ahead[i] = at(spans[i]);
    // What a coverage blends with, worked out again only when it changes: an outline's runs
    // mostly share one.
    int covered = -1;
    std::uint32_t k = 0, f = 0;
#if defined(__SSE2__)
    const __m128i h16 = _mm_set1_epi16(short(half));
    __m128i f16 = _mm_setzero_si128(), k8 = _mm_setzero_si128();
#endif
    for (std::size_t i = 0; i < count; ++i) {
        const Span& s = spans[i];
        std::uint32_t* const d = ahead[i % RING];
        if (i + AHEAD < count) {
            std::uint32_t* const next = at(spans[i + AHEAD]);
            __builtin_prefetch(next, 1);
            ahead[(i + AHEAD) % RING] = next;
        }
        if (s.coverage == 255 && opaque) {
            std::fill_n(d, s.length, colour);
            continue;
        }
        if (s.coverage != covered) {
            covered = s.coverage;
            mixOf(colour, s.coverage, opaque, half, k, f);
#if defined(__SSE2__)
            f16 = _mm_set1_epi16(short(f));
            k8 = _mm_set1_epi32(int(k));
#endif
        }
#if defined(__SSE2__)
        mixSpan(d, s.length, k, f, half, k8, f16, h16);
#else
        mixRun(d, s.length, k, f, half);
#endif
    }
}

}  // namespace nme::render
