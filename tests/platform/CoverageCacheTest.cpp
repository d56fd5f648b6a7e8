// Solid fills and strokes are blended from the coverage kept of them (CoverageCache), taken
// while they are drawn the second time. Every frame must come out exactly as cairo draws it
// without the cache: each case draws the same sprite four times over the same background (drawn,
// taken while drawn, then blended twice) and compares every pixel with the sprite drawn with the
// cache off.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "nme/display/BitmapData.h"
#include "nme/display/Graphics.h"
#include "nme/display/LineScaleMode.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/display/Tilesheet.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "nme/render/StageRenderer.h"
#include "nme/render/CoverageCache.h"

using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::LineScaleMode;
using nme::display::Sprite;
using nme::geom::ColorTransform;
using nme::geom::Matrix;
using nme::geom::Rectangle;
using nme::render::CoverageCache;

namespace {

constexpr int W = 96, H = 72;

// Noise, so that every blend shows in the result; `transparent` also varies the alpha.
rt::Ref<BitmapData> background(bool transparent) {
    auto b = rt::make<BitmapData>(W, H, transparent, 0);
    std::mt19937 rng(5);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint32_t c = std::uint32_t(rng());
            if (!transparent) c |= 0xFF000000u;
            b->setPixel32(x, y, int(c));
        }
    return b;
}

struct Placement {
    rt::Ref<Matrix> matrix = nullptr;
    rt::Ref<ColorTransform> colour = nullptr;
    rt::Ref<Rectangle> clip = nullptr;
};

std::vector<std::uint32_t> pixelsOf(const BitmapData& b) {
    std::vector<std::uint32_t> out;
    for (int y = 0; y < b.get_height(); ++y)
        out.insert(out.end(), b.pixels() + std::ptrdiff_t(y) * b.stride(), b.pixels() + std::ptrdiff_t(y) * b.stride() + b.get_width());
    return out;
}

// The bitmap's pixels after one draw of the sprite over it.
std::vector<std::uint32_t> drawOver(const rt::Ref<BitmapData>& under, const rt::Ref<Sprite>& s, const Placement& p) {
    auto b = under->clone();
    b->draw(s, p.matrix, p.colour, "", p.clip);
    return pixelsOf(*b);
}

// The same, with the cache off: what cairo draws.
std::vector<std::uint32_t> drawnByCairo(const rt::Ref<BitmapData>& under, const rt::Ref<Sprite>& s,
                                        const Placement& p) {
    CoverageCache::setEnabled(false);
    auto pixels = drawOver(under, s, p);
    CoverageCache::setEnabled(true);
    return pixels;
}

::testing::AssertionResult samePixels(const std::vector<std::uint32_t>& actual, const std::vector<std::uint32_t>& expected,
                                      std::size_t width = W) {
    if (actual.size() != expected.size()) return ::testing::AssertionFailure() << "sizes differ";
    int differing = 0;
    std::size_t first = 0;
    for (std::size_t i = 0; i < actual.size(); ++i)
        if (actual[i] != expected[i] && differing++ == 0) first = i;
    if (differing == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ, the first at (" << first % width << ", "
                                         << first / width << "): 0x" << std::hex << actual[first] << " for 0x"
                                         << expected[first];
}

// Outlines and marks as the debug console draws them, at fractional places, in alternating colours.
void consoleMarks(Graphics& g) {
    for (int i = 0; i < 14; ++i) {
        const double x = -6.3 + i * 7.37, y = -4.6 + (i * 13.1 - std::floor(i * 13.1 / 70) * 70);
        g.lineStyle(1, i % 3 == 0 ? 0xFFFFFF : 0xFF0000);
        g.drawRect(x, y, 16.25 + i % 4, 15.5);
        g.lineStyle(1, 0x00FF00);
        g.drawRect(x + 4.5, y + 2.25, 6, 6);
    }
}

// Strokes and fills of every kind in random colours, opaque and translucent: thousands of
// partly covered pixels, where a blend that rounds differently from cairo's shows.
void randomShapes(Graphics& g) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < 120; ++i) {
        const int colour = int(rng() & 0xFFFFFF);
        const double alpha = i % 2 ? 1 : u(rng), x = u(rng) * W - 10, y = u(rng) * H - 10;
        if (i % 3 == 0) {
            g.beginFill(colour, alpha);
        } else {
            g.endFill();
            g.lineStyle(i % 5 == 0 ? 0 : 0.5 + u(rng) * 3, colour, alpha);
        }
        switch (i % 4) {
            case 0: g.drawRect(x, y, 3 + u(rng) * 30, 3 + u(rng) * 20); break;
            case 1: g.drawCircle(x, y, 2 + u(rng) * 12); break;
            case 2: g.drawRoundRect(x, y, 5 + u(rng) * 30, 5 + u(rng) * 20, u(rng) * 10); break;
            default:
                g.moveTo(x, y);
                g.curveTo(x + u(rng) * 30, y - 10, x + u(rng) * 40, y + u(rng) * 30);
                g.lineTo(x - 5, y + 12.5);
        }
    }
}

struct Case {
    const char* name;
    std::function<void(Graphics&)> draw;
    std::function<Placement()> place;
    bool transparent = false;
};

const Case cases[] = {
    {"OutlinesAtFractionalPlaces", consoleMarks, [] { return Placement{}; }},
    // Edges on pixel boundaries: whole pixels of full coverage beside the corners' partial ones.
    {"OutlinesOnPixelEdges",
     [](Graphics& g) {
         for (int i = 0; i < 6; ++i) {
             g.lineStyle(1, i % 2 ? 0x0000FF : 0xFFFFFF);
             g.drawRect(3.5 + i * 13, 4.5 + i * 7, 20, 20);
         }
     },
     [] { return Placement{}; }},
    {"OutlinesScaled", consoleMarks, [] { return Placement{rt::make<Matrix>(1.7, 0, 0, 0.6, 2.25, -1.5)}; }},
    {"OutlinesRotatedAndThick",
     [](Graphics& g) {
         g.lineStyle(2.5, 0x3080FF, 1);
         g.drawRect(10.5, 8.25, 30, 20);
         g.lineStyle(1.25, 0xFFFF00, 1);
         g.drawRect(30, 30, 12.5, 7.75);
     },
     [] {
         const double a = 0.5236;
         return Placement{rt::make<Matrix>(1.3 * std::cos(a), 1.3 * std::sin(a), -1.3 * std::sin(a), 1.3 * std::cos(a), 30.5, -4.25)};
     }},
    {"HairlinesAndUnscaledLines",
     [](Graphics& g) {
         g.lineStyle(0, 0xFFFFFF);
         g.drawRect(2.5, 2.5, 20, 12);
         g.moveTo(0, 30);
         g.lineTo(40, 21.3);
         g.lineStyle(3, 0xFF8000, 1, false, LineScaleMode::NONE);
         g.drawRect(25.2, 5.6, 10, 10);
     },
     [] { return Placement{rt::make<Matrix>(2.3, 0, 0, 1.9, 0.4, 0.6)}; }},
    {"ClippedAtTheEdges",
     [](Graphics& g) {
         g.lineStyle(1, 0xFF0000);
         g.drawRect(-5.5, -3.25, 30, 20);
         g.drawRect(W - 10.3, H - 8.6, 30, 20);
         g.beginFill(0x00FF00, 0.5);
         g.drawCircle(W - 2.5, 10.5, 12);
         g.drawRect(-8, H - 6.5, 40, 20);
         g.endFill();
     },
     [] { return Placement{nullptr, nullptr, rt::make<Rectangle>(5.4, 3.6, 80, 60)}; }},
    {"TranslucentThroughAColourTransform",
     [](Graphics& g) {
         g.beginFill(0x40A0FF, 0.6);
         g.drawRoundRect(4.5, 4.5, 50, 30, 12);
         g.endFill();
         g.lineStyle(1, 0xFFFFFF, 0.35);
         g.drawRect(8.25, 10.75, 60, 40);
         consoleMarks(g);
     },
     [] { return Placement{nullptr, rt::make<ColorTransform>(0.5, 1, 0.8, 0.7, 20, -10, 0, 0)}; }},
    {"FillsCurvesAndHoles",
     [](Graphics& g) {
         g.lineStyle(1.5, 0xFFFFFF);
         g.beginFill(0xFF0000);
         g.drawCircle(20.3, 20.6, 14.2);
         g.drawRect(14, 14, 12, 12);  // even-odd: a hole in the circle
         g.moveTo(40, 60);
         g.curveTo(60, 0, 90.5, 60.5);
         g.beginFill(0x00FFFF, 0.45);
         g.drawRoundRect(50.5, 30.25, 40, 35, 30, 10);
         g.lineTo(10, 70);
     },
     [] { return Placement{rt::make<Matrix>(1, 0, 0, 1, 0.37, 0.81)}; }},
    {"WideRuns",
     [](Graphics& g) {
         g.beginFill(0x202020, 1);
         g.drawRect(0, 5, W, 10);
         g.beginFill(0xC08040, 0.75);
         g.drawRect(-2, 20.5, W + 4, 30.25);
         g.endFill();
     },
     [] { return Placement{}; }},
    // Paints of a run or a few, fewer than the blend looks ahead; one colour in turns with
    // other alphas (none showing among them), so that a colour kept from the paint before is not
    // taken for another's.
    {"TinyShapesOfOneColourInOtherAlphas",
     [](Graphics& g) {
         const double alphas[] = {1, 0, 0.5, 1, 0.25, 0};
         for (int i = 0; i < 12; ++i) {
             const double x = 3 + i * 6.5, y = 4 + (i % 3) * 9.25;
             g.beginFill(0xFF8040, alphas[i % 6]);
             g.drawRect(x, y, i % 2 ? 1 : 0.5, 1);
             g.endFill();
             g.lineStyle(i % 3 == 0 ? 0 : 1, 0xFF8040, alphas[(i + 1) % 6]);
             g.moveTo(x + 2, y + 3);
             g.lineTo(x + 2 + (i % 4) * 0.75, y + 3.5);
         }
     },
     [] { return Placement{}; }},
    {"RandomShapes", randomShapes, [] { return Placement{}; }},
    {"RandomShapesOnATransparentTarget", randomShapes, [] { return Placement{}; }, true},
    {"OnATransparentTarget",
     [](Graphics& g) {
         g.beginFill(0x40A0FF, 0.6);
         g.drawCircle(40, 30, 25.5);
         g.endFill();
         consoleMarks(g);
     },
     [] { return Placement{rt::make<Matrix>(1.1, 0, 0, 1.1, -0.5, 0.5), rt::make<ColorTransform>(1, 1, 1, 0.8)}; },
     true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class CoverageCacheCase : public ::testing::TestWithParam<Case> {};

TEST_P(CoverageCacheCase, CapturedAndBlendedFramesAreAsCairoDrawsThem) {
    const Case& c = GetParam();
    auto under = background(c.transparent);
    auto s = rt::make<Sprite>();
    c.draw(*s->get_graphics());
    const Placement p = c.place();
    const auto expected = drawnByCairo(under, s, p);
    EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "first frame";
    EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "second frame";
    ASSERT_FALSE(s->get_graphics()->coverageCache().paints().empty()) << "nothing was kept while drawing";
    EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "third frame";
    EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "fourth frame";
    EXPECT_NE(expected, pixelsOf(*under)) << "the case draws nothing";
}

INSTANTIATE_TEST_SUITE_P(Cases, CoverageCacheCase, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& c) { return std::string(c.param.name); });

// After frames blended from what was kept, each change draws what a sprite drawn for the first
// time with the changed commands and placement draws.
TEST(CoverageCache, EveryChangeShowsInTheNextFrame) {
    struct Change {
        const char* what;
        std::function<void(Graphics&, Placement&)> apply;
    };
    const Change changes[] = {
        {"colour transform", [](Graphics&, Placement& p) { p.colour = rt::make<ColorTransform>(1, 0.5, 1, 0.6); }},
        {"matrix", [](Graphics&, Placement& p) { p.matrix = rt::make<Matrix>(1, 0, 0, 1, 0.5, 0); }},
        {"clip", [](Graphics&, Placement& p) { p.clip = rt::make<Rectangle>(10, 10, 40, 30); }},
        {"line colour", [](Graphics& g, Placement&) {
             g.clear();
             g.lineStyle(1, 0x0000FF);
             g.drawRect(3.5, 4.5, 20, 20);
         }},
        {"one more shape", [](Graphics& g, Placement&) { g.drawCircle(50, 40, 10); }},
        // The hit area showed nothing when the coverage was taken.
        {"alpha offset", [](Graphics&, Placement& p) { p.colour = rt::make<ColorTransform>(1, 1, 1, 1, 0, 0, 0, 96); }},
    };
    auto under = background(false);
    auto draw = [](Graphics& g) {
        // A hit area, as games draw them: a fill of alpha 0.
        g.beginFill(0x00FFFF, 0);
        g.drawRect(20.5, 10.5, 40, 30);
        g.endFill();
        consoleMarks(g);
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        auto s = rt::make<Sprite>();
        draw(*s->get_graphics());
        Placement p;
        for (int frame = 0; frame < 3; ++frame) drawOver(under, s, p);
        ASSERT_FALSE(s->get_graphics()->coverageCache().paints().empty());

        change.apply(*s->get_graphics(), p);
        const auto expected = drawnByCairo(under, s, p);
        for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << frame;
    }
}

// Outlines drawn anew every frame, as the debug console draws them while entities are dragged,
// selected and the camera pans: moved by whole pixels (all, or some), moved by fractions,
// regrouped into strokes of one colour and recoloured, in hairlines and thicker lines, placed
// by moves whole and fractional, scales and clips. Shapes kept from earlier frames are taken
// again wherever one comes back moved by whole pixels; every frame must still be what cairo
// draws, and so must the frame after it.
TEST(CoverageCache, ShapesMovedRegroupedAndRecolouredComeOutAsCairoDrawsThem) {
    struct Mark {
        double x, y, w, h;
    };
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(0, 1);
    auto whole = [&](int lo, int hi) { return double(lo + int(rng() % unsigned(hi - lo + 1))); };
    std::vector<Mark> marks;
    for (int i = 0; i < 14; ++i) {
        const bool fractional = i % 3 == 0;
        marks.push_back({fractional ? u(rng) * 90 - 6 : whole(-6, 84), fractional ? u(rng) * 66 - 6 : whole(-6, 62),
                         fractional ? 3 + u(rng) * 12 : whole(3, 14), i % 4 == 0 ? 2.5 + u(rng) * 9 : whole(3, 12)});
    }
    const std::function<Placement()> placements[] = {
        [] { return Placement{}; },
        [] { return Placement{rt::make<Matrix>(1, 0, 0, 1, 3, -2)}; },
        [] { return Placement{rt::make<Matrix>(1, 0, 0, 1, 0.375, 1.6)}; },
        [] { return Placement{rt::make<Matrix>(1.5, 0, 0, 1.25, -4, 2)}; },
        [] { return Placement{nullptr, nullptr, rt::make<Rectangle>(12, 9, 60, 44)}; },
        [] { return Placement{rt::make<Matrix>(1, 0, 0, 1, -7, 5), nullptr, rt::make<Rectangle>(4, 3, 70, 60)}; },
    };
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    std::size_t mostShapes = 0;
    for (int frame = 0; frame < 90; ++frame) {
        SCOPED_TRACE(frame);
        switch (rng() % 5) {
            case 0:  // the camera pans: everything by whole pixels
            {
                const double dx = whole(-3, 3), dy = whole(-3, 3);
                for (Mark& m : marks) {
                    m.x += dx;
                    m.y += dy;
                }
                break;
            }
            case 1:  // some are dragged by whole pixels
                for (Mark& m : marks)
                    if (rng() % 3 == 0) m.x += whole(-2, 2), m.y += whole(-2, 2);
                break;
            case 2:  // one moves by a fraction
                marks[rng() % marks.size()].x += u(rng) * 2 - 1;
                break;
            default:  // only the selection changes
                break;
        }
        const double thickness = frame % 7 == 3 ? 0 : frame % 7 == 5 ? 2.25 : 1;
        g.clear();
        int colour = -1;
        auto line = [&](int c) {
            if (c == colour) return;
            g.lineStyle(thickness, c);
            colour = c;
        };
        for (const Mark& m : marks) {
            const bool selected = rng() % 3 == 0;
            line(selected ? 0xFFFFFF : 0xFF0000);
            g.drawRect(m.x, m.y, m.w, m.h);
            line(selected ? 0xFFFFFF : 0x00FF00);
            g.drawRect(m.x + m.w / 2 - 3, m.y + m.h / 2 - 3, 6, 6);
        }
        // A stroke that starts from the pen left by the one before it: its end stays, its start moves.
        g.moveTo(marks[0].x, marks[0].y);
        line(0x0000FF);
        g.lineTo(40, 30);
        const Placement p = placements[frame / 5 % std::size(placements)]();
        const auto expected = drawnByCairo(under, s, p);
        EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "the frame that changed";
        EXPECT_TRUE(samePixels(drawOver(under, s, p), expected)) << "the frame after it";
        mostShapes = std::max(mostShapes, g.coverageCache().shapeCount());
    }
    EXPECT_GT(mostShapes, 10u) << "no shapes were kept to be taken again";
}

// A shape is drawn by cairo the first time it is seen and taken the second: when the same
// commands are drawn again, or when it comes back moved by whole pixels. Overlapping translucent
// outlines, some new and some known in one frame, so that a paint blended out of its turn shows.
TEST(CoverageCache, ShapesAreTakenTheSecondTimeTheyAreSeen) {
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    // `fresh` outlines of sizes and places never used before, under six of six sizes at (dx, dy).
    int serial = 0;
    auto record = [&](double dx, double dy, int fresh) {
        g.clear();
        for (int i = 0; i < fresh; ++i, ++serial) {
            g.lineStyle(1, 0xFFFFFF, 0.5);
            g.drawRect(10 + (serial * 0.37 - std::floor(serial * 0.37)) + 7 * i, 20.125 + 5 * i, 8 + serial / 64.0, 6);
        }
        for (int i = 0; i < 6; ++i) {
            g.lineStyle(1 + i % 2, i % 2 ? 0xFF8040 : 0x40C0FF, 0.7);
            g.drawRect(3.25 + 9 * i + dx, 4.5 + 6 * i + dy, 12.5 + i, 9.25 + i);
        }
    };
    auto frame = [&](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), drawnByCairo(under, s, {})));
        return g.coverageCache().shapeCount();
    };
    auto reused = [&] {
        std::size_t n = 0;
        for (const CoverageCache::Paint& p : g.coverageCache().paints()) n += p.shape >= 0;
        return n;
    };

    // A draw takes what the paints it blends pay for: frames until nothing is left to take.
    auto untilKept = [&](const char* what) {
        for (int i = 0; i < 4 && g.coverageCache().deferredCount() > 0; ++i) frame(what);
        EXPECT_EQ(g.coverageCache().deferredCount(), 0u) << what;
        return g.coverageCache().shapeCount();
    };

    record(0, 0, 0);
    EXPECT_EQ(frame("seen once"), 0u) << "shapes seen once are only drawn";
    EXPECT_GT(frame("drawn again as they were"), 0u);
    EXPECT_EQ(untilKept("and again"), 6u);
    EXPECT_EQ(frame("kept"), 6u);

    record(3, -2, 3);
    EXPECT_EQ(frame("moved by whole pixels, over new ones"), 6u) << "new shapes were taken at once";
    EXPECT_EQ(reused(), 6u) << "the kept shapes are blended, moved";
    EXPECT_EQ(untilKept("the frames after"), 9u);

    record(3.5, -2, 0);
    EXPECT_EQ(frame("moved by half a pixel"), 9u);
    record(5.5, 1, 0);
    EXPECT_GT(frame("the half-pixel ones again, moved by whole pixels"), 9u) << "seen before, they are taken";
    EXPECT_EQ(reused(), 0u);
    EXPECT_EQ(untilKept("the frames after"), 15u);
    record(6.5, 3, 0);
    EXPECT_EQ(frame("moved again"), 15u);
    EXPECT_EQ(reused(), 6u);
}

// Shapes seen once are forgotten after enough others were seen since, and then drawn once more
// before they are taken; kept shapes are found wherever they come back. Every frame must still
// be what cairo draws, and so must the frame after it.
TEST(CoverageCache, ShapesSeenLongAgoComeOutAsCairoDrawsThem) {
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    auto outlines = [&](double x, double y, int count, int first) {
        for (int i = 0; i < count; ++i) {
            const int n = first + i;
            g.lineStyle(n % 3 ? 1 : 2.5, n % 2 ? 0xFF0000 : 0x00FF00);
            g.drawRect(x + (n * 0.61 - std::floor(n * 0.61)) + (i % 8) * 10, y + (i / 8) * 9, 4 + n % 5 + n / 977.0, 5);
        }
    };
    int serial = 0;
    for (int frame = 0; frame < 40; ++frame) {
        SCOPED_TRACE(frame);
        g.clear();
        // Two outlines that come back every eighth frame, a pixel along each time; the rest new.
        if (frame % 8 == 0) outlines(2 + frame / 8, 50, 2, 100000);
        outlines(2, 2, 40, serial);
        serial += 40;
        const auto expected = drawnByCairo(under, s, {});
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), expected)) << "the frame that changed";
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), expected)) << "the frame after it";
    }
    EXPECT_GT(g.coverageCache().shapeCount(), 0u);
}

// Shapes new in every frame, and some of the frame before moved by whole pixels: the kept runs
// pass their bound and the least recently used are dropped, every few frames, while the
// frame's paints use the rest. The frame and the frame after it must still be what cairo draws.
TEST(CoverageCache, DroppingKeptShapesLeavesEveryFrameAsCairoDrawsIt) {
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(0, 1);
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    std::vector<double> last;
    std::size_t mostShapes = 0, fewerShapes = 0;
    for (int frame = 0; frame < 70; ++frame) {
        SCOPED_TRACE(frame);
        std::vector<double> now;
        for (int i = 0; i < 40; ++i) {
            if (!last.empty() && i % 4 == 0) {
                // One of the frame before, a pixel along.
                const std::size_t k = 4 * (rng() % (last.size() / 4));
                now.insert(now.end(), {last[k] + 1, last[k + 1] - 1, last[k + 2], last[k + 3]});
            } else {
                now.insert(now.end(), {2 + u(rng) * 80, 2 + u(rng) * 56, 3 + u(rng) * 9, 3 + u(rng) * 9});
            }
        }
        g.clear();
        for (std::size_t i = 0; i < now.size(); i += 4) {
            g.lineStyle(1, i % 8 ? 0xFF8040 : 0x40C0FF);
            g.drawRect(now[i], now[i + 1], now[i + 2], now[i + 3]);
        }
        last = now;
        const auto expected = drawnByCairo(under, s, {});
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), expected)) << "the frame that changed";
        // Dropping moves the shapes kept: each paint must still name one.
        for (const CoverageCache::Paint& p : g.coverageCache().paints())
            ASSERT_LT(p.shape, std::int32_t(g.coverageCache().shapeCount()));
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), expected)) << "the frame after it";
        const std::size_t shapes = g.coverageCache().shapeCount();
        if (shapes < mostShapes) ++fewerShapes;
        mostShapes = std::max(mostShapes, shapes);
    }
    EXPECT_GT(fewerShapes, 0u) << "no kept shape was ever dropped";
}

// The pen moved far past what cairo's 24.8 fixed point holds, and a square filled there: cairo
// wraps x = 2^24 + 10 around to 10, so the square shows at (10, 10). Its coverage must come out there in every frame, and none of
// it may stay behind for the next sprite drawn, whose outline's box covers the square, to take
// in its own colour.
TEST(CoverageCache, PointsPastCairosReachDrawAsCairoDrawsThem) {
    auto under = background(false);
    auto far = rt::make<Sprite>();
    far->get_graphics()->moveTo(16777216 + 10, 10);
    far->get_graphics()->beginFill(0xFF0000);
    far->get_graphics()->drawRect(16777216 + 10, 10, 20, 20);
    auto outline = rt::make<Sprite>();
    outline->get_graphics()->lineStyle(1, 0x00FF00);
    outline->get_graphics()->drawRect(2.5, 2.5, 50, 40);
    auto both = rt::make<Sprite>();
    both->addChild(far);
    both->addChild(outline);

    const auto square = drawnByCairo(under, far, {});
    const auto under0 = pixelsOf(*under);
    int changed = 0;
    for (std::size_t i = 0; i < square.size(); ++i) changed += square[i] != under0[i];
    ASSERT_EQ(changed, 400) << "cairo no longer wraps the square to (10, 10)";
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(samePixels(drawOver(under, far, {}), square)) << frame;

    const auto expected = drawnByCairo(under, both, {});
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(samePixels(drawOver(under, both, {}), expected)) << frame;
    // The outline alone, after the square: no ghost of it.
    EXPECT_TRUE(samePixels(drawOver(under, outline, {}), drawnByCairo(under, outline, {})));
}

// Bitmap fills and tile batches are not solid colours: they are drawn every time.
TEST(CoverageCache, BitmapFillsAndTilesAreNotKept) {
    auto texture = rt::make<BitmapData>(4, 4, true, int(0xFF336699));
    texture->setPixel32(1, 2, int(0x80FF0000));
    auto sheet = rt::make<nme::display::Tilesheet>(texture);
    sheet->addTileRect(rt::make<Rectangle>(0, 0, 4, 4));
    const std::function<void(Graphics&)> draws[] = {
        [&](Graphics& g) {
            g.beginBitmapFill(texture);
            g.drawRect(2.5, 2.5, 30, 20);
        },
        [&](Graphics& g) {
            consoleMarks(g);
            g.drawTiles(sheet, {10, 10, 0, 30.5, 20, 0});
        },
    };
    auto under = background(false);
    for (const auto& draw : draws) {
        auto s = rt::make<Sprite>();
        draw(*s->get_graphics());
        const auto first = drawOver(under, s, {});
        for (int frame = 0; frame < 2; ++frame) EXPECT_TRUE(samePixels(drawOver(under, s, {}), first));
        EXPECT_TRUE(s->get_graphics()->coverageCache().paints().empty());
    }
}

// Nor into a target larger than the image the coverage is taken in may be.
TEST(CoverageCache, HugeTargetsAreNotKept) {
    auto under = rt::make<BitmapData>(2100, 2100, false, int(0xFF000000));
    auto s = rt::make<Sprite>();
    consoleMarks(*s->get_graphics());
    const auto first = drawOver(under, s, {});
    EXPECT_TRUE(samePixels(drawOver(under, s, {}), first, 2100));
    EXPECT_TRUE(s->get_graphics()->coverageCache().paints().empty());
}

// A Graphics whose coverage would take too much memory to keep is drawn directly, the same.
TEST(CoverageCache, TooManyRunsAreNotKept) {
    const int size = 1100;
    auto under = rt::make<BitmapData>(size, size, false, int(0xFF000000));
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    // Steep hairlines leave a pixel or two of partial coverage on every row they cross; in
    // alternating colours, each is a stroke of its own.
    for (int i = 0; i < 900; ++i) {
        g.lineStyle(0, i % 2 ? 0xFFFFFF : 0xFF0000);
        g.moveTo(i * 1.2 + 0.3, 0);
        g.lineTo(i * 1.2 + 40.7, size);
    }
    const auto first = drawOver(under, s, {});
    // Taken over a few frames, until the runs are too many.
    for (int frame = 0; frame < 10; ++frame) EXPECT_TRUE(samePixels(drawOver(under, s, {}), first, size)) << frame;
    EXPECT_TRUE(g.coverageCache().paints().empty());
}

// A bitmap made for the draw, as a masked object's content is. Cairo blends differently into
// pixels it knows to be empty; a BitmapData's never are, to cairo.
TEST(CoverageCache, FreshTransparentBitmapsComeOutTheSame) {
    auto s = rt::make<Sprite>();
    auto& g = *s->get_graphics();
    g.beginFill(0x40A0FF, 0.6);
    g.drawCircle(40.5, 30.25, 25.5);
    g.lineStyle(1, 0xFF8000, 0.7);
    consoleMarks(g);
    auto drawFresh = [&] {
        auto target = rt::make<BitmapData>(W, H, true, 0);
        target->draw(s);
        return pixelsOf(*target);
    };
    CoverageCache::setEnabled(false);
    const auto expected = drawFresh();
    CoverageCache::setEnabled(true);
    for (int frame = 0; frame < 3; ++frame) EXPECT_TRUE(samePixels(drawFresh(), expected)) << frame;
    EXPECT_FALSE(g.coverageCache().paints().empty());
}

// On the stage, under a parent's transform and alpha, as the debug console's marks are drawn.
TEST(CoverageCache, StageFramesStayTheSame) {
    auto stage = rt::make<nme::display::Stage>();
    stage->setStageSize(W, H);
    stage->set_color(0x203040);
    auto parent = rt::make<Sprite>();
    parent->set_alpha(0.8);
    parent->set_x(3.25);
    parent->set_scaleX(1.5);
    auto marks = rt::make<Sprite>();
    consoleMarks(*marks->get_graphics());
    parent->addChild(marks);
    stage->addChild(parent);
    auto frame = rt::make<BitmapData>(W, H, false, 0);
    auto render = [&] {
        frame->fillRect(frame->get_rect(), 0);
        nme::render::renderStage(*stage, *frame);
        return pixelsOf(*frame);
    };
    CoverageCache::setEnabled(false);
    const auto expected = render();
    CoverageCache::setEnabled(true);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(samePixels(render(), expected)) << i;
    EXPECT_FALSE(marks->get_graphics()->coverageCache().paints().empty());
}

}  // namespace

// A capture blends each fill or stroke straight from the coverage cairo rasterised, a cache line
// at a time where it can; replays blend from the runs. Both must make the same pixels, for opaque
// and translucent colours, over rows of empty, full and partial coverage of any length and
// alignment, with and without AVX2.
TEST(CoverageCache, BlendingFromCoverageMatchesBlendingFromRuns) {
    std::mt19937 rng(7);
    auto byte = [&](int lo, int hi) { return std::uint32_t(std::uniform_int_distribution<int>(lo, hi)(rng)); };
    auto premultiplied = [&](std::uint32_t a) {
        return a << 24 | byte(0, int(a)) << 16 | byte(0, int(a)) << 8 | byte(0, int(a));
    };
    const std::uint32_t colours[] = {0xFFFFFFFF, 0xFF203040, 0x80402010, 0x01010000, 0x00000000, 0xFE00FE7F};
    for (const bool avx2 : {true, false}) {
        CoverageCache::setAvx2(avx2);
        for (const std::uint32_t colour : colours)
            for (int n = 0; n <= 70; ++n)
                for (int offset = 0; offset <= 16; ++offset) {
                    // Stretches of one coverage (0, 255 or partial) and of scattered ones.
                    std::vector<std::uint8_t> coverage(std::size_t(offset + n));
                    for (std::size_t i = 0; i < coverage.size();) {
                        const std::size_t length = std::min<std::size_t>(byte(1, 20), coverage.size() - i);
                        const int kind = int(byte(0, 3));
                        const std::uint8_t same = std::uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : byte(1, 254));
                        for (std::size_t k = 0; k < length; ++k, ++i)
                            coverage[i] = kind == 3 ? std::uint8_t(byte(0, 255)) : same;
                    }
                    std::vector<std::uint32_t> under(coverage.size());
                    for (auto& p : under) p = premultiplied(byte(0, 3) ? 255 : byte(0, 255));
                    std::vector<CoverageCache::Span> runs;
                    for (int x = offset; x < offset + n;) {
                        int end = x + 1;
                        while (end < offset + n && coverage[std::size_t(end)] == coverage[std::size_t(x)]) ++end;
                        if (coverage[std::size_t(x)])
                            runs.push_back({0, std::uint16_t(x), std::uint16_t(end - x), coverage[std::size_t(x)]});
                        x = end;
                    }
                    auto expected = under, actual = under;
                    CoverageCache::blend(expected.data(), int(expected.size()), runs.data(), runs.size(), colour);
                    CoverageCache::blendCoverage(actual.data() + offset, coverage.data() + offset, n, colour);
                    ASSERT_EQ(actual, expected) << "avx2 " << avx2 << ", colour " << std::hex << colour << std::dec
                                                << ", " << n << " pixels from " << offset;
                }
    }
    CoverageCache::setAvx2(true);
}

// Shapes the clip cuts (here the frame's edges, or a clip rectangle) are covered alike only where
// they were, in the same clip. Recorded anew every frame, they are blended from what was kept of
// them while they stay; moved by whole pixels, or drawn in another clip, they are cut elsewhere
// and must come out as cairo draws them.
TEST(CoverageCache, ShapesTheClipCutsAreKeptWhereTheyWere) {
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    auto record = [&](double dx, double dy) {
        g.clear();
        g.beginFill(0x000000, 0.5);
        g.drawRoundRect(-0.5 + dx, -0.25 + dy, 40.5, 20, 12, 12);  // over the top left corner
        g.beginFill(0x2060FF, 0.8);
        g.drawRect(W - 20.5 + dx, 30 + dy, 30, 10.5);  // over the right edge
        g.endFill();
        g.lineStyle(2, 0xFFFFFF);
        g.drawCircle(30.25 + dx, H - 3 + dy, 9);  // over the bottom edge
    };
    auto reused = [&] {
        std::size_t n = 0;
        for (const CoverageCache::Paint& p : g.coverageCache().paints()) n += p.shape >= 0;
        return n;
    };
    struct Frame {
        const char* what;
        double dx, dy;
        rt::Ref<Rectangle> clip;
        std::size_t reused;  // paints blended from kept shapes
    };
    const Frame frames[] = {
        {"first seen, then taken, in a clip", 0, 0, rt::make<Rectangle>(1, 1, W - 4, H - 6), 0},
        {"in that clip again", 0, 0, rt::make<Rectangle>(1, 1, W - 4, H - 6), 3},
        {"without the clip, which cut them elsewhere", 0, 0, nullptr, 0},
        {"again without it", 0, 0, nullptr, 3},
        {"moved by whole pixels, away from the edges", 2, 1, nullptr, 0},
        {"moved back", 0, 0, nullptr, 3},
        {"in the clip again", 0, 0, rt::make<Rectangle>(1, 1, W - 4, H - 6), 3},
    };
    for (const Frame& f : frames) {
        SCOPED_TRACE(f.what);
        record(f.dx, f.dy);
        const Placement at{nullptr, nullptr, f.clip};
        // Recorded anew: each paint is found by its shape, or taken.
        EXPECT_TRUE(samePixels(drawOver(under, s, at), drawnByCairo(under, s, at)));
        EXPECT_EQ(reused(), f.reused);
        // Drawn again as recorded: blended from what was taken.
        EXPECT_TRUE(samePixels(drawOver(under, s, at), drawnByCairo(under, s, at)));
    }
}

// More new shapes than one frame can afford to take: each frame takes what the paints it blends
// pay for and cairo draws the rest, so shapes are drawn, taken and blended side by side, in
// drawing order, over several frames. Every frame must be what cairo draws, whether the commands
// stay or change while they are being taken, and content that stays ends fully kept.
TEST(CoverageCache, ShapesTakenOverSeveralFramesComeOutAsCairoDrawsThem) {
    // Overlapping outlines of three colours, some translucent, at fractional places.
    auto outlines = [](Graphics& g, double dx, int count) {
        for (int i = 0; i < count; ++i) {
            g.lineStyle(i % 3 ? 1 : 2.5, i % 3 == 0 ? 0xFF0000 : i % 3 == 1 ? 0x00FF00 : 0xFFFFFF, i % 2 ? 1 : 0.6);
            g.drawRect(dx + 2 + (i * 0.37 - std::floor(i * 0.37)) + (i * 7) % 80, 2.25 + (i * 11) % 60, 5 + i % 7,
                       4 + i % 5);
        }
    };
    struct Spread {
        const char* name;
        std::function<void(Graphics&)> draw;
        Placement place;
        bool spreads;  // some paints wait for a later frame
    };
    const Spread spreads[] = {
        {"outlines", [&](Graphics& g) { outlines(g, 0, 240); }, {}, true},
        {"fills and strokes of every kind", randomShapes, {}, true},
        {"in a clip that cuts some", [&](Graphics& g) { outlines(g, 0, 240); },
         {nullptr, nullptr, rt::make<Rectangle>(7, 5, 60, 50)}, true},
        {"through a colour transform", [&](Graphics& g) { outlines(g, 0, 240); },
         {nullptr, rt::make<ColorTransform>(0.5, 1, 1, 0.8, 10, 0, 0, 0)}, true},
        // Shapes are not known apart from a scale: all are taken at their second draw.
        {"scaled", [&](Graphics& g) { outlines(g, 0, 240); }, {rt::make<Matrix>(1.5, 0, 0, 1.25, 0.5, 0)}, false},
    };
    auto under = background(false);
    for (const Spread& c : spreads) {
        SCOPED_TRACE(c.name);
        auto s = rt::make<Sprite>();
        Graphics& g = *s->get_graphics();
        c.draw(g);
        const CoverageCache& cache = g.coverageCache();
        const auto expected = drawnByCairo(under, s, c.place);
        int frame = 1, waited = 0;
        for (; frame <= 12; ++frame) {
            ASSERT_TRUE(samePixels(drawOver(under, s, c.place), expected)) << "frame " << frame;
            if (frame == 1) continue;
            if (cache.deferredCount() == 0) break;
            ++waited;
        }
        EXPECT_EQ(cache.deferredCount(), 0u) << "not fully kept after " << frame << " frames";
        EXPECT_EQ(waited > 0, c.spreads) << waited << " frames left paints to take";
        const std::size_t paints = cache.paints().size(), shapes = cache.shapeCount();
        EXPECT_GT(paints, 0u);
        for (int more = 0; more < 2; ++more) {
            EXPECT_TRUE(samePixels(drawOver(under, s, c.place), expected)) << "kept, frame " << more;
            EXPECT_EQ(cache.paints().size(), paints);
            EXPECT_EQ(cache.shapeCount(), shapes);
        }
    }

    // Changed while being taken: moved by whole pixels (what was kept is blended, moved), and
    // with more shapes, at each frame of the spread.
    for (int changeAt = 2; changeAt <= 4; ++changeAt) {
        SCOPED_TRACE(changeAt);
        auto s = rt::make<Sprite>();
        Graphics& g = *s->get_graphics();
        outlines(g, 0, 240);
        const auto before = drawnByCairo(under, s, {});
        for (int frame = 1; frame <= changeAt; ++frame) EXPECT_TRUE(samePixels(drawOver(under, s, {}), before)) << frame;
        EXPECT_GT(g.coverageCache().deferredCount(), 0u) << "all taken before the change";
        g.clear();
        outlines(g, 3, 260);
        const auto after = drawnByCairo(under, s, {});
        for (int frame = 0; frame < 6; ++frame) EXPECT_TRUE(samePixels(drawOver(under, s, {}), after)) << frame;
        EXPECT_EQ(g.coverageCache().deferredCount(), 0u);
    }
}

// A draw of the same commands as the last one reuses what that one worked out of each paint (its
// place, the shape it found), even when a colour transform makes some paints show nothing, or
// others show again, from one draw to the next: every draw must still come out as cairo draws it.
TEST(CoverageCache, SameCommandsThroughChangingColoursComeOutAsCairoDrawsThem) {
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    for (int i = 0; i < 240; ++i) {
        // Repeated shapes (found kept) among fresh ones, some translucent.
        const double x = 2 + (i % 5 == 0 ? 0 : i * 0.37 - std::floor(i * 0.37)) + (i * 7) % 80, y = 2.25 + (i * 11) % 60;
        g.lineStyle(i % 3 ? 1 : 2.5, i % 2 ? 0xFF0000 : 0x00FFFF, i % 4 == 3 ? 0.03 : 1);
        g.drawRect(x, y, 5 + i % 7, 4 + i % 5);
    }
    const rt::Ref<ColorTransform> colours[] = {
        nullptr,
        rt::make<ColorTransform>(1, 1, 1, 0.5, 0, 0, 0, 0),
        // The faint lines no longer show; the rest do, darker.
        rt::make<ColorTransform>(0.5, 0.2, 1, 1, 0, 0, 0, -10),
        rt::make<ColorTransform>(1, 1, 1, 0, 0, 0, 0, 0),  // nothing shows
        rt::make<ColorTransform>(0.2, 1, 0.5, 1, 40, 0, 0, 0),
    };
    auto under = background(true);
    const CoverageCache& cache = g.coverageCache();
    int frame = 0;
    for (; frame < 20; ++frame) {
        Placement place;
        place.colour = colours[frame % std::size(colours)];
        ASSERT_TRUE(samePixels(drawOver(under, s, place), drawnByCairo(under, s, place))) << "frame " << frame;
        if (frame > 6 && cache.deferredCount() == 0) break;
    }
    EXPECT_EQ(cache.deferredCount(), 0u) << "not fully kept after " << frame << " frames";
}

// A kept shape's runs are laid out for the target's stride the first time a paint of it is
// blended: each such paint must make the pixels its runs make through blend(), moved, in opaque
// and translucent colours, with and without AVX2, into targets of other strides (laid out again)
// and for shapes of more coverages than a layout holds (blended as runs).
TEST(CoverageCache, PaintsOfKeptShapesBlendAsTheirRuns) {
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    auto record = [&](double dx, double dy) {
        g.clear();
        consoleMarks(g);
        for (int i = 0; i < 4; ++i) {
            g.lineStyle(1, 0xFFFFFF);
            g.drawRect(3.5 + 20 * i + dx, 50 + dy, 1 + i, 12);  // runs of 1 to 4 pixels, and long ones
        }
        g.lineStyle(1.5, 0x40C0FF);
        g.drawCircle(60.3 + dx, 30.6 + dy, 9.2);  // many coverages
        g.beginFill(0x2060FF);
        g.drawRect(10 + dx, 12 + dy, 20, 3);  // full coverage
        g.endFill();
    };
    // Drawn and moved by whole pixels until every shape is kept (a draw takes only what it can
    // afford), then moved once more: that draw blends every paint from a kept shape.
    CoverageCache& cache = g.coverageCache();
    int frame = 0;
    for (; frame < 2 || cache.deferredCount() > 0; ++frame) {
        ASSERT_LT(frame, 16) << "the shapes were never all kept";
        record(frame, -frame);
        drawOver(under, s, {});
    }
    record(frame, -frame);
    drawOver(under, s, {});
    std::size_t kept = 0;
    for (const CoverageCache::Paint& p : cache.paints()) kept += p.shape >= 0;
    ASSERT_GT(kept, 20u);

    std::mt19937 rng(3);
    const std::uint32_t colours[] = {0xFFFF8040, 0xFFFFFFFF, 0x80402010, 0xB3B3B3B3, 0x01000001};
    for (const bool avx2 : {true, false}) {
        CoverageCache::setAvx2(avx2);
        for (const int stride : {W + 5, W, W + 40})
            for (const std::uint32_t colour : colours) {
                std::vector<std::uint32_t> expected(std::size_t(stride) * H);
                for (auto& p : expected) p = std::uint32_t(rng()) | (rng() % 4 ? 0xFF000000u : 0u);
                auto actual = expected;
                for (const CoverageCache::Paint& p : cache.paints()) {
                    if (!p.taken) continue;
                    CoverageCache::blend(expected.data(), stride, cache.runsOf(p), p.count, colour, p.dx, p.dy);
                    cache.blendPaint(p, actual.data(), stride, colour);
                }
                ASSERT_TRUE(samePixels(actual, expected, std::size_t(stride)))
                    << "avx2 " << avx2 << ", stride " << stride << ", colour " << std::hex << colour;
            }
    }
    CoverageCache::setAvx2(true);
    // Laid out for another stride, the frames stay what cairo draws.
    record(1, 0);
    EXPECT_TRUE(samePixels(drawOver(under, s, {}), drawnByCairo(under, s, {})));
}

// A kept shape moved by whole pixels until its runs touch the target's edges: the box its points
// and line width could reach passes the edge, but every pixel it covers is inside, so it is blended
// from its runs, and must come out as cairo draws it.
TEST(CoverageCache, KeptShapesTouchingTheClipAreBlendedFromTheirRuns) {
    auto under = background(false);
    auto s = rt::make<Sprite>();
    Graphics& g = *s->get_graphics();
    auto record = [&](double x, double y) {
        g.clear();
        g.lineStyle(1, 0xFF8040);
        g.drawRect(x, y, 16, 16);
        g.lineStyle(1, 0x40C0FF, 0.6);
        g.drawRect(x + 5, y + 5, 6, 6);
    };
    // Seen, then kept, inside the frame.
    for (int frame = 0; frame < 2; ++frame) {
        record(20, 20);
        drawOver(under, s, {});
    }
    const double places[][2] = {{1, 20}, {20, 1}, {W - 17, H - 17}, {1, 1}};
    for (const auto& at : places) {
        SCOPED_TRACE(at[0]);
        record(at[0], at[1]);
        EXPECT_TRUE(samePixels(drawOver(under, s, {}), drawnByCairo(under, s, {})));
        std::size_t reused = 0;
        for (const CoverageCache::Paint& p : g.coverageCache().paints()) reused += p.shape >= 0;
        EXPECT_EQ(reused, 2u);
    }
}
