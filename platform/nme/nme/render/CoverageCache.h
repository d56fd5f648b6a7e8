#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "nme/display/DisplayObject.h"
#include "nme/render/PixelBox.h"

namespace nme::display {
class Graphics;
}

namespace nme::render {

// What the compositor keeps of a Graphics whose fills and strokes are all of solid colours: the
// coverage cairo worked out for each of them, as runs of pixels. It is taken while the commands
// are drawn (cairo rasterises each into an alpha image, and the fill or stroke is blended from
// that image as its runs are read), and when the same commands are drawn again with the same
// transform into the same clip, each is blended from its runs instead of being rasterised anew.
// Taking costs more than cairo's own draw, so a fill or stroke is taken only when it is seen a
// second time (see takeNow): one drawn only once costs what it costs without the cache; and a
// draw takes only as many as the paints it blends from kept runs pay for (see affords), the rest
// being drawn directly and taken by later draws, so that no draw costs much more than cairo's. The
// blend is the one cairo applies to a solid colour through a coverage mask, so the pixels do not
// change; a colour or alpha change on the way (a colour transform, a parent's alpha) only changes
// the colour blended. (Cairo blends into a surface it knows to be empty by other rules; no
// BitmapData is ever such a surface, as each marks its pixels as written when it is made.)
class CoverageCache {
public:
    // Pixels [x, x + length) of row y share one coverage (1..255).
    struct Span {
        std::uint16_t y, x, length;
        std::uint8_t coverage;
    };
    // One fill or stroke in drawing order: the command that holds its colour (a Fill or a
    // LineStyle) and its runs: `count` from `first` of spans(), or, from a kept shape (`shape`
    // is its index), that shape's runs moved by (dx, dy). A paint that showed nothing when the
    // runs were taken has none: `taken` is false, and the commands are taken again once it shows.
    struct Paint {
        std::uint32_t command;
        std::uint32_t first, count;
        bool taken;
        std::int32_t shape = -1;
        int dx = 0, dy = 0;
    };

    enum class Use {
        Direct,   // draw the commands
        Capture,  // draw them while taking their coverage (begin, take, skip or defer..., end)
        Replay,   // blend from what was taken
    };
    // What to do with a draw of `g` placed by `m`, clipped to the box (x0, y0)-(x1, y1) of a
    // target of width × height.
    Use use(const display::Graphics& g, const display::Affine& m, int x0, int y0, int x1, int y1, int width, int height);

    // Off, every draw is direct and leaves what was kept alone: the reference that tests and
    // benchmarks compare the cache with.
    static void setEnabled(bool on) { _enabled = on; }
    static bool enabled() { return _enabled; }

    // Where a shape's coverage is kept (see reuse): looked up once per paint.
    struct Lookup {
        std::uint64_t hash = 0;
        std::ptrdiff_t shape = -1;  // -1: not kept
        std::uint32_t generation = 0;  // shapes move when some are dropped: a lookup names one until then
        bool seen = false;  // the shape was seen before (or is mistaken for one that was)
    };

    void beginCapture();
    // Whether the next paint, of no kept shape, is to be taken now (if affords allows). Taking
    // costs more than drawing, so what is drawn for the first time is only drawn: a paint is
    // taken when its commands are drawn again as they were, or its shape (`shape`; null for a
    // paint of none) was seen before. When not, its shape is noted as seen and the paint is to be
    // drawn, then passed to defer().
    bool takeNow(const Lookup* shape);
    // Whether the next paint, one takeNow chose and of no kept shape, covering at most the pixel
    // box `box`, is taken in this draw. Taking costs more than drawing, blending kept runs much
    // less: what this draw blends (known at once when it draws the commands of the last draw
    // again) and a small share of every paint's cost, so that new content starts being taken, pay
    // for the takes. A paint of a quarter of the draw or more is taken at once, as the rest could
    // seldom pay for it; so is a paint of no shape (`shape` null), which is not kept apart from
    // its draw, so that all of those are taken in one draw. When not, the paint is to be drawn,
    // then passed to defer(); a later draw takes it.
    bool affords(const Lookup* shape, const PixelBox& box);
    // The next paint was drawn directly: these commands are captured again at their next draw.
    void defer();
    // Takes the non-zero bytes of the box (x0, y0)-(x1, y1) of an A8 image as the next paint's
    // runs, and zeroes them. False once the runs pass MAX_SPANS: the paint is then not kept.
    bool take(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1);
    // As take, and blends the premultiplied `colour` through that coverage onto `pixels`
    // (premultiplied ARGB32, `pixelStride` a row, placed as the A8 image) in the same pass, as
    // blend() would through the runs: reading the image once is what makes a capture cheap. False,
    // with nothing taken, blended or zeroed, when the runs might pass MAX_SPANS (take, then blend).
    bool takeBlending(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1,
                      std::uint32_t* pixels, int pixelStride, std::uint32_t colour);
    // The next paint shows nothing now: it keeps no runs.
    void skip(std::uint32_t command);
    // `complete`: every paint was taken, skipped or deferred; otherwise these commands are drawn
    // directly until they change. When some were deferred, the next draw of the same commands
    // is a capture again.
    void endCapture(bool complete);

    // Coverage is also kept by shape (see pathForm): the same shape moved by whole pixels inside
    // the clip is covered alike, so a paint of a known shape takes the kept runs, moved, instead
    // of being rasterised. (One the clip cuts is covered alike only in place, in the same clip:
    // the painter makes those part of its form.) That is what makes a change cheap when most of
    // it is shapes moved, recoloured or regrouped. The shapes least recently used are dropped
    // once their runs pass four times those of the last capture (or SHAPE_SPANS_LEAST).
    //
    // Looks `form` up (Lookup::shape is -1 for a shape not kept, and always for one not seen).
    Lookup find(const std::vector<std::int32_t>& form) const;
    // Takes the runs kept for the paint's form, as `found` by looking that form up (or by a
    // sighting of it), moved to its pixel (ox, oy), as the next paint's; false when none are kept
    // (any more) or, moved, they would leave `clip`. A lookup names a shape only while kept shapes
    // stay where they are, and find names only a shape of the very form it was given.
    bool reuse(std::uint32_t command, const Lookup& found, int ox, int oy, const PixelBox& clip);
    // Keeps the runs of the paint just taken for its shape `form`, as found before it was taken.
    // Returns the lookup of the shape now kept for it (shape -1 when none could be).
    Lookup keep(const Lookup& found, const std::vector<std::int32_t>& form, int ox, int oy);

    // What a capture worked out of a paint: whether it has a form (see pathForm) and, if so,
    // where its shape lies and what looking it up found. The next capture of the same commands
    // (same placement, same clip) meets the same paints in the same order, so it needs neither to
    // place them again nor, while what was found still holds, to look them up: most of the paints
    // of content being taken over several draws are of shapes not kept, and looking those up is
    // most of what such a draw adds to drawing them.
    struct Sighting {
        bool met = false;     // sighted at all (a paint that showed nothing is not)
        bool formed = false;  // pathForm made a form (the rest is set only then)
        int ox = 0, oy = 0;
        PointBox points;
        Lookup found;
    };
    // This capture's `n`th paint met (skipped ones counted), as the last capture of the same
    // commands saw it, when what it found still holds: the shape it found is still where it was,
    // or, when it found none, no shape of that hash was kept since. Null otherwise.
    const Sighting* sighting(std::size_t n) const { return _again ? lastSighting(n) : nullptr; }
    // Notes how this capture saw its `n`th paint met.
    void sight(std::size_t n, const Sighting& s);
    std::size_t shapeCount() const { return _shapes.size(); }
    // The paints the last capture drew directly, to be taken by a later draw: none once the
    // commands are fully kept.
    std::size_t deferredCount() const { return _deferredCount; }

    const std::vector<Paint>& paints() const { return _paints; }
    const std::vector<Span>& spans() const { return _spans; }
    // The first of the paint's runs (before its move).
    const Span* runsOf(const Paint& p) const {
        return p.shape >= 0 ? _shapeSpans.data() + _shapes[std::size_t(p.shape)].spanFirst : _spans.data() + p.first;
    }

    // Blends the premultiplied `colour` through the runs of `p` (one of paints()) onto premultiplied
    // ARGB32 pixels, as blend() does through runsOf(p) moved by (p.dx, p.dy). A kept shape's runs
    // are laid out for the target's stride the first time they are blended into one: most paints
    // of a frame drawn anew are of a few shapes, and each is blended without working out where its
    // runs lie or what each coverage makes of the colour.
    void blendPaint(const Paint& p, std::uint32_t* pixels, int stride, std::uint32_t colour);
    // Blends the premultiplied `colour` through `count` runs, moved by (dx, dy), onto
    // premultiplied ARGB32 pixels.
    static void blend(std::uint32_t* pixels, int stride, const Span* spans, std::size_t count, std::uint32_t colour,
                      int dx = 0, int dy = 0);
    // Blends the premultiplied `colour` onto n premultiplied ARGB32 pixels through the coverage of
    // each, as blend() would through runs of those coverages (0 leaves a pixel as it is).
    static void blendCoverage(std::uint32_t* pixels, const std::uint8_t* coverage, int n, std::uint32_t colour);
    // Whether the blends use AVX2 where the processor has it (they do by default); off, they keep
    // to SSE2, so that tests can hold both to the same pixels.
    static void setAvx2(bool on);
    // The premultiplied pixel cairo makes of a straight colour (channels 0..1) as a source.
    static std::uint32_t solidPixel(double red, double green, double blue, double alpha);

    // Past this many runs (8 bytes each) a Graphics is drawn directly instead.
    static constexpr std::size_t MAX_SPANS = std::size_t(1) << 20;
    // The coverage is taken in an alpha image of the target's size, kept for the next capture;
    // into larger targets a Graphics is drawn directly.
    static constexpr std::int64_t MAX_TARGET_PIXELS = std::int64_t(1) << 22;
    // Runs of kept shapes that are never too many.
    static constexpr std::size_t SHAPE_SPANS_LEAST = std::size_t(1) << 14;
    // Bits of each generation of the seen shapes, at the least (see _seen).
    static constexpr std::size_t SEEN_LEAST = 4096;
    static constexpr std::size_t SEEN_SPARSITY = 64;
    // The cost of a paint, in pixels of its box: what cairo spends on one before its pixels.
    static constexpr std::int64_t PAINT_PIXELS = 8192;
    // Credit, in 1/64 of a pixel of cost: a paint blended from kept runs saves most of what
    // drawing it costs and earns its cost; taking one costs about half as much again as drawing
    // it and spends half its cost (a margin for paints whose blend saves less); every paint earns
    // a 64th of its cost.
    static constexpr std::int64_t CREDIT_EARNED = 64, CREDIT_SPENT = 32, CREDIT_SHARE = 1;

private:
    static inline bool _enabled = true;
    // Deferred: some paints were drawn directly; the next draw of the same commands takes them.
    enum class State { Taken, Refused, Deferred };
    struct Key {
        std::uint64_t version = 0;
        display::Affine m;
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0, width = 0, height = 0;
        bool operator==(const Key&) const = default;
    };
    void release();
    // take, blending onto `pixels` when they are given.
    bool takeRows(std::uint32_t command, std::uint8_t* a8, int stride, int x0, int y0, int x1, int y1,
                  std::uint32_t* pixels, int pixelStride, std::uint32_t colour);
    // The index of the shape kept for `form` (of hash `hash`), or -1.
    std::ptrdiff_t findShape(std::uint64_t hash, const std::vector<std::int32_t>& form) const;
    void indexShape(std::size_t i);
    // Drops the shapes least recently used when they keep too many runs.
    void dropStaleShapes();

    // The coverages a laid-out shape's runs take, at most.
    static constexpr std::size_t SHADES = 8;
    struct Shape {
        std::uint64_t hash;
        std::uint32_t formFirst, formCount, spanFirst, spanCount;
        int ox, oy;
        std::uint32_t used;  // the last capture that used it
        int x0, y0, x1, y1;  // the box of its runs
        // The stride its runs were laid out for (in _pieces, from spanFirst); 0 for none yet, -1
        // when they take more than SHADES coverages (they are then blended as runs).
        int laidOut = 0;
        std::uint8_t shades[SHADES] = {};  // the coverages its pieces name
        std::uint8_t shadeCount = 0;
        std::uint32_t layout = 0;  // which layout its pieces are (see _layouts)
    };
    // A run laid out: where it starts from the shape's place, in pixels of the target, its length
    // and its coverage (as an index into its shape's shades).
    struct Piece {
        std::int32_t offset;
        std::uint16_t length;
        std::uint8_t shade;
    };
    // Lays out the shape's runs for `stride`; false when they cannot be (too many coverages).
    bool layOut(Shape& shape, int stride);
    // What a coverage makes of a colour, as blend() works it out: k = colour × c, and the factor f
    // of the destination, each also in the vector lanes the blend reads.
    struct Mix {
        alignas(16) std::uint32_t k4[4];
        alignas(16) std::uint16_t f8[8];
        std::uint32_t k, f;
    };
    // The mixes of a laid-out shape's shades in one colour. A shape is mostly blended in one colour
    // or a few: the last few are kept.
    struct Mixes {
        std::uint32_t layout = 0, colour = 0;
        Mix mix[SHADES];
    };
    const Mixes& mixesOf(const Shape& shape, std::uint32_t colour);
    // The index of the shape a lookup names, or -1 when it names none (any more).
    std::ptrdiff_t shapeOf(const Lookup& found) const;
    // The last capture's sighting of the `n`th paint met, when it still holds.
    const Sighting* lastSighting(std::size_t n) const;
    // A shape's two bits in one word of _seen (so one read finds both).
    std::size_t seenWord(std::uint64_t hash) const;
    static std::uint64_t seenBits(std::uint64_t hash);
    bool wasSeen(std::uint64_t hash) const;
    // Notes a shape as seen (in the newer generation of _seen).
    void markSeen(std::uint64_t hash);

    Key _key;
    State _state = State::Refused;
    bool _valid = false;  // _key was set
    bool _again = false;  // this capture draws the commands of the last one again: it takes every paint it affords
    bool _deferred = false;  // this capture drew some paints directly
    std::size_t _deferredCount = 0;  // how many, once it ended
    std::size_t _deferring = 0;  // how many so far
    // What this capture may still spend on takes (see affords), and the paints it counted.
    std::int64_t _credit = 0;
    std::size_t _credited = 0;
    // The cost of the paints this capture met so far, and of those the last one met: the size of
    // the draw, when it draws the same commands again.
    std::int64_t _units = 0, _lastUnits = 0;
    // The cost of the paints this capture blended from kept runs, and of those it blended or took
    // (to be blended by the next draw of the same commands), and the latter of the last capture.
    std::int64_t _blended = 0, _kept = 0, _lastKept = 0;
    bool _assessed = false;  // affords refused the next paint: its cost is counted
    void count(std::int64_t cost);
    // Credits the paints blended from kept runs since it was last called.
    void creditKept();
    static std::int64_t costOf(const PixelBox& box);
    std::uint32_t _generation = 0;  // counts the times kept shapes were moved or dropped
    // The shapes seen, as two bits each (picked by hash, in one word) in two generations, their
    // words interleaved (one generation's word i at 2i, the other's at 2i + 1): a shape noted in
    // either is taken when it comes again, and looked for among those kept. Once the newer holds
    // one shape in SEEN_SPARSITY bits, the older is cleared and becomes the newer; so a shape is
    // seldom mistaken for one seen (and taken at once: about 1 in 250), and is forgotten (and
    // drawn once more) only after as many others were seen.
    std::vector<std::uint64_t> _seen;
    int _seenNow = 0;  // the newer
    std::size_t _seenCount = 0;  // shapes noted in the newer
    std::size_t _noted = 0;  // shapes noted in this capture
    std::size_t _budget = 0;  // the runs kept shapes may hold, as the last capture that took all set it
    PixelBox _taken;  // the box of the runs of the last take
    std::vector<Paint> _paints;
    std::vector<Span> _spans;
    std::uint32_t _capture = 0;  // counts captures
    std::vector<Shape> _shapes;
    std::vector<std::int32_t> _forms;
    std::vector<Span> _shapeSpans;
    std::vector<Piece> _pieces;  // of the laid-out shapes, each at the index of its runs in _shapeSpans
    std::uint32_t _layouts = 0;  // counts layouts: each names the shades of one shape until it is laid out again
    Mixes _mixes[4];
    std::size_t _mixNext = 0;
    // Open addressing: a shape's index + 1 in the low half, the high half of its hash above; 0
    // for none. A power of two long.
    std::vector<std::uint64_t> _slots;
    static constexpr std::uint64_t SLOT_TAG = 0xFFFFFFFF00000000u;
    // The last two kept shapes find() found, and which of them goes next.
    struct Found {
        std::vector<std::int32_t> form;
        Lookup lookup;
    };
    mutable Found _found[2];
    mutable int _foundNext = 0;
    // Scratch for dropping: each shape's index once the dropped are gone.
    std::vector<std::int32_t> _moved;
    // This capture's sightings and the last one's, by paint met.
    std::vector<Sighting> _sightings, _lastSightings;
    // The hashes of the shapes kept by this capture and by the last one, a bit each (picked by
    // hash), their words interleaved as in _seen: a sighting that found no shape still holds
    // unless its hash is among them. Made at the first keep: most Graphics keep nothing, or
    // little, and each capture clears the older half only if it holds any.
    static constexpr std::size_t KEPT_WORDS = 64;
    std::vector<std::uint64_t> _keptSince;
    int _keptNow = 0;
    bool _keptAny[2] = {false, false};
    static std::size_t keptWord(std::uint64_t hash) { return std::size_t(hash >> 20) & (KEPT_WORDS - 1); }
    static std::uint64_t keptBit(std::uint64_t hash) { return std::uint64_t(1) << ((hash >> 14) & 63); }
};

}  // namespace nme::render
