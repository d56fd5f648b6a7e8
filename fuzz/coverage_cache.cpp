// Any bytes as a program of vector drawing: command lists (far, huge and non-finite coordinates
// among them), placements, clips, colour transforms and blend modes, for two sprites under one
// parent drawn into a bitmap frame after frame, with changes between frames. Every frame is
// drawn with the coverage cache and without it, and the two must be the same to the byte: the
// cache keeps coverage from frame to frame and shares its scratch image between sprites, so a
// wrong box or a leftover shows as a difference in this frame or a later one.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "FuzzSupport.h"
#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"
#include "nme/display/Graphics.h"
#include "nme/display/LineScaleMode.h"
#include "nme/display/Sprite.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Rectangle.h"
#include "nme/render/CoverageCache.h"

using nme::display::BitmapData;
using nme::display::Graphics;
using nme::display::Sprite;

namespace {

// The bytes read in order; past the end, zeros.
class Program {
public:
    // The read position only moves forward and stops at `_end`, so the bytes are used up once per
    // input and in order.
    Program(const std::uint8_t* data, std::size_t size) : _p(data), _end(data + size) {}

    bool done() const { return _p == _end; }
    // Once the input is used up this returns 0 without moving, so `done()` stays true and every
    // later read, including those inside a command already begun, sees zeros.
    std::uint8_t byte() { return _p == _end ? 0 : *_p++; }
    // Three bytes become 0xRRGGBB with no alpha, the first byte highest. For example, 0x12, 0x34,
    // 0x56 gives 0x123456. Reading r and g into named constants fixes the order of the reads,
    // which a single expression of three calls would leave unspecified.
    int colour() {
        const int r = byte(), g = byte();
        return r << 16 | g << 8 | byte();
    }
    // 0 gives 0.0 and 255 gives 1.0, in steps of 1/255.
    double unit() { return byte() / 255.0; }

    // Mostly small numbers in 1/64 steps, around the targets; the last 16 tags are the values
    // where drawing goes wrong: past cairo's fixed point, not numbers, infinite, or any double.
    double number() {
        const std::uint8_t tag = byte();
        // A tag below 0xF0 gives a whole part of -480 to 472 in steps of 4, plus a second byte in
        // 1/64 steps. For example, tag 0x79 with byte 32 gives 4 + 0.5 = 4.5.
        if (tag < 0xF0) return (int(tag) - 0x78) * 4 + byte() / 64.0;
        constexpr double inf = std::numeric_limits<double>::infinity();
        // Tags 0xF0 to 0xFE pick one of these fifteen by tag - 0xF0, so 0xF0 gives NaN.
        static const double special[15] = {std::nan(""),      inf,          -inf,      16777216 + 10, -16777216 + 10,
                                           8388608 - 0.5,     -8388608,     4194304.25, 1e300,        -1e300,
                                           1e-300,            2147483648.0, 4194300.5, 0.5,           1e7};
        if (tag < 0xFF) return special[tag - 0xF0];
        // Tag 0xFF copies the next eight bytes as a double in host byte order, so any bit pattern
        // can reach the drawing code.
        std::uint8_t bytes[8];
        for (std::uint8_t& b : bytes) b = byte();
        double v;
        std::memcpy(&v, bytes, 8);
        return v;
    }

private:
    const std::uint8_t* _p;
    const std::uint8_t* _end;
};

struct Size {
    int width, height;
};
// Picked by the low two bits of the setup byte.
constexpr Size kSizes[4] = {{48, 36}, {64, 48}, {33, 70}, {130, 9}};
// Picked by bits 3 and 4 of the setup byte.
const std::string* const kBlends[4] = {&nme::display::BlendMode::NORMAL, &nme::display::BlendMode::MULTIPLY,
                                       &nme::display::BlendMode::ADD, &nme::display::BlendMode::INVERT};
// These bound the work for one input: the command loop runs at most 600 times and draws at most 12
// frames. The four frames after the loop bring the total to 16 at most.
constexpr int kMaxFrames = 12, kMaxCommands = 600;

// Noise, so that every blend shows.
rt::Ref<BitmapData> background(Size size, bool transparent) {
    auto b = rt::make<BitmapData>(size.width, size.height, transparent, 0);
    // The fixed seed gives the same noise for the same size on every input, so a failing input
    // reproduces.
    std::mt19937 rng(7);
    for (int y = 0; y < size.height; ++y)
        for (int x = 0; x < size.width; ++x) b->setPixel32(x, y, int(std::uint32_t(rng()) | (transparent ? 0 : 0xFF000000u)));
    return b;
}

// Only the first width × 4 bytes of each row are compared, each row found through its own bitmap's
// stride, so padding past a row never counts. The size is taken from `a` alone; both bitmaps here
// are clones of one background.
bool samePixels(const BitmapData& a, const BitmapData& b) {
    for (int y = 0; y < a.get_height(); ++y)
        if (std::memcmp(a.pixels() + std::ptrdiff_t(y) * a.stride(), b.pixels() + std::ptrdiff_t(y) * b.stride(),
                        std::size_t(a.get_width()) * 4) != 0)
            return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (fuzz::silenceTraces(), true);
    (void)ready;
    // Clears state left by earlier inputs; the cache is switched on again after the reset because
    // every frame starts with the cached draw.
    rt::resetStatics();
    nme::render::CoverageCache::setEnabled(true);
    Program in(data, size);

    // Bits 0–1 pick the size, bit 2 transparency and bits 3–4 the blend. For example, 0x1D gives
    // size index 1 (64×48), transparent, and blend index 3 (INVERT). An empty input gives 48×36,
    // opaque, NORMAL.
    const std::uint8_t setup = in.byte();
    const Size frameSize = kSizes[setup & 3];
    const rt::Ref<BitmapData> under = background(frameSize, setup & 4);
    const std::string& blend = *kBlends[(setup >> 3) & 3];
    auto parent = rt::make<Sprite>();
    rt::Ref<Sprite> sprites[2] = {rt::make<Sprite>(), rt::make<Sprite>()};
    parent->addChild(sprites[0]);
    parent->addChild(sprites[1]);
    // Null means drawing without a matrix, colour transform or clip; commands 12 to 17 set and
    // clear them.
    rt::Ref<nme::geom::Matrix> matrix;
    rt::Ref<nme::geom::ColorTransform> colour;
    rt::Ref<nme::geom::Rectangle> clip;
    // `current` is the sprite that the graphics and property commands act on.
    int current = 0, frames = 0;

    // Each frame draws into a fresh clone of the background, first with the cache on and then with
    // it off, so only the cache separates the two results. Turning the cache back on afterwards
    // lets the coverage it kept carry into the next frame.
    auto frame = [&] {
        ++frames;
        auto cached = under->clone();
        cached->draw(parent, matrix, colour, blend, clip);
        nme::render::CoverageCache::setEnabled(false);
        auto direct = under->clone();
        direct->draw(parent, matrix, colour, blend, clip);
        nme::render::CoverageCache::setEnabled(true);
        FUZZ_CHECK(samePixels(*cached, *direct), "a frame drawn through the coverage cache differs from one drawn without");
    };

    // Stops at the end of the input, after 600 commands, or after 12 frames.
    for (int commands = 0; !in.done() && commands < kMaxCommands && frames < kMaxFrames; ++commands) {
        Graphics& g = *sprites[current]->get_graphics();
        // Values 0 to 17 edit the state, 18 changes a sprite property and 19 draws a frame.
        switch (in.byte() % 20) {
            case 0: {
                const int c = in.colour();
                g.beginFill(c, in.unit());
                break;
            }
            case 1: {
                const double thickness = in.number();
                const int c = in.colour();
                const double alpha = in.unit();
                const bool unscaled = in.byte() & 1;
                g.lineStyle(thickness, c, alpha, false,
                            unscaled ? nme::display::LineScaleMode::NONE : nme::display::LineScaleMode::NORMAL);
                break;
            }
            case 2: g.lineStyle(); break;
            case 3: {
                // x is read first into a constant because the order in which function arguments
                // are evaluated is unspecified; the same holds for the other commands.
                const double x = in.number();
                g.moveTo(x, in.number());
                break;
            }
            case 4: {
                const double x = in.number();
                g.lineTo(x, in.number());
                break;
            }
            case 5: {
                const double cx = in.number(), cy = in.number(), x = in.number();
                g.curveTo(cx, cy, x, in.number());
                break;
            }
            case 6: {
                const double x = in.number(), y = in.number(), w = in.number();
                g.drawRect(x, y, w, in.number());
                break;
            }
            case 7: {
                const double x = in.number(), y = in.number();
                g.drawCircle(x, y, in.number());
                break;
            }
            case 8: {
                const double x = in.number(), y = in.number(), w = in.number(), h = in.number(), ew = in.number();
                g.drawRoundRect(x, y, w, h, ew, in.number());
                break;
            }
            case 9: g.endFill(); break;
            case 10: g.clear(); break;
            // Later commands go to the sprite chosen by the low bit.
            case 11: current = in.byte() & 1; break;
            case 12: {
                double v[6];
                for (double& x : v) x = in.number();
                matrix = rt::make<nme::geom::Matrix>(v[0], v[1], v[2], v[3], v[4], v[5]);
                break;
            }
            case 13: matrix = nullptr; break;
            case 14: {
                const double x = in.number(), y = in.number(), w = in.number();
                clip = rt::make<nme::geom::Rectangle>(x, y, w, in.number());
                break;
            }
            case 15: clip = nullptr; break;
            case 16: {
                double v[8];
                // The four multipliers are number() / 64, about -7.5 to 7.44 for ordinary tags.
                // The four offsets are scaled back by 64, so they follow number()'s own range.
                for (double& x : v) x = in.number() / 64;
                colour = rt::make<nme::geom::ColorTransform>(v[0], v[1], v[2], v[3], v[4] * 64, v[5] * 64, v[6] * 64,
                                                            v[7] * 64);
                break;
            }
            case 17: colour = nullptr; break;
            case 18: {
                Sprite& s = *sprites[current];
                const std::uint8_t which = in.byte();
                const double v = in.number();
                // 0 to 5 set one property from v; 6 toggles visibility and leaves v unused. For
                // example, which = 13 gives 13 % 7 = 6, a toggle.
                switch (which % 7) {
                    case 0: s.set_x(v); break;
                    case 1: s.set_y(v); break;
                    case 2: s.set_scaleX(v); break;
                    case 3: s.set_scaleY(v); break;
                    case 4: s.set_rotation(v); break;
                    case 5: s.set_alpha(v / 64); break;
                    default: s.set_visible(!s.get_visible()); break;
                }
                break;
            }
            default: frame(); break;
        }
    }
    // Drawn, then taken, then blended from what was taken.
    for (int i = 0; i < 4; ++i) frame();
    return 0;
}
