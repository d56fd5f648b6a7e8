#pragma once
// Shared set-up for the graphics tests: a headless stage with an engine on it in either render
// path, the tests' asset table, and pixel helpers.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "../EngineTestSupport.h"
#include "../TestAssetTable.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/graphics/atlas/Layer.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"
#include "rt/Trace.h"

namespace gfxtest {

namespace fs = std::filesystem;
using com::brimlet::Brim;
using nme::display::BitmapData;

inline fs::path assetsDir() { return enginetest::builtAssets(); }

// Which path a graphic draws by (true: into the BUFFER bitmap), by name.
inline bool blits(const rt::Dynamic& graphic) { return rt::getField(graphic, "_blit").asBool(); }

// Internal state, reached by name as the graphics classes expose it.
template <class T>
rt::Ref<T> fieldOf(const rt::Dynamic& obj, const std::string& name) {
    return rt::getField(obj, name).as<T>();
}
// An image's source picture and its copy with the tint baked in.
inline rt::Ref<BitmapData> sourceOf(const rt::Dynamic& image) { return fieldOf<BitmapData>(image, "_source"); }
inline rt::Ref<BitmapData> bufferOf(const rt::Dynamic& image) { return fieldOf<BitmapData>(image, "_buffer"); }
// A tile sheet's batch of quads for one render layer; null when that layer has none.
inline rt::Ref<com::brimlet::graphics::atlas::Layer> batchOf(const rt::Dynamic& sheet, int layer) {
    return enginetest::entryOf(sheet, "_layers", layer).as<com::brimlet::graphics::atlas::Layer>();
}
// Whether a tile sheet holds no batch for any layer.
inline bool noBatches(const rt::Dynamic& sheet) { return enginetest::mapOf(sheet, "_layers")->names().empty(); }
// The tile sheets in use, in the registry the end-of-frame flush walks.
inline std::size_t sheetsInUse() {
    return rt::getStatic(com::brimlet::graphics::atlas::AtlasData::staticClass(), "_atlases").as<rt::Array>()->size();
}

inline int bufferMode() { return 1 << com::brimlet::RenderMode::BUFFER()->index(); }
inline int hardwareMode() { return 1 << com::brimlet::RenderMode::HARDWARE()->index(); }

// A headless stage of width × height with an engine of the same logical size on it, rendering in
// BUFFER mode (into Brim.buffer, shown by the screen's bitmap) or in HARDWARE mode (tiles into
// the layer sprites). Nothing runs until the test calls render(). The app starts it from the
// process's start-up state.
class World {
public:
    World(int width, int height, bool buffer) : app(width, height, 60, 0x000000) {
        nme::Lib::create([&] { engine = rt::make<com::brimlet::Engine>(width, height, 60.0, true); }, width, height,
                         60, 0, 0, "test");
        if (buffer) {
            Brim::renderMode = bufferMode();
            Brim::screen = rt::make<com::brimlet::Screen>();
            engine->resize();
        }
    }
    ~World() {
        enginetest::resetBrim();
        engine = nullptr;
    }

    rt::Ref<com::brimlet::Entity> add(const rt::Ref<com::brimlet::Graphic>& g, double x = 0, double y = 0,
                                      int layer = 10) {
        auto e = rt::make<com::brimlet::Entity>(x, y, g);
        e->set_layer(layer);
        Brim::get_scene()->add(e);
        Brim::get_scene()->updateLists();
        return e;
    }
    void render() { engine->render(); }
    rt::Ref<BitmapData> frame() {
        render();
        return app.captureFrame();
    }

    enginetest::TestAssetTable assets;
    nme::backend::HeadlessApp app;
    rt::Ref<com::brimlet::Engine> engine;
};

// A PNG of `bitmap` under the test output folder, for looking at what was drawn.
inline void savePNG(const rt::Ref<BitmapData>& bitmap, const std::string& name) {
    fs::path dir = fs::temp_directory_path() / "quorvex-graphics";
    fs::create_directories(dir);
    bitmap->savePNG((dir / (name + ".png")).string());
}

// Largest difference of any channel between two equally sized bitmaps, over all pixels.
inline int maxChannelDifference(const BitmapData& a, const BitmapData& b) {
    if (a.get_width() != b.get_width() || a.get_height() != b.get_height()) return 256;
    int worst = 0;
    for (int y = 0; y < a.get_height(); ++y)
        for (int x = 0; x < a.get_width(); ++x) {
            unsigned pa = unsigned(a.getPixel32(x, y)), pb = unsigned(b.getPixel32(x, y));
            for (int s = 0; s < 32; s += 8) {
                int d = int((pa >> s) & 0xFF) - int((pb >> s) & 0xFF);
                worst = std::max(worst, d < 0 ? -d : d);
            }
        }
    return worst;
}

// Pixels not equal to `background` inside the bitmap, and their bounding box.
struct Coverage {
    int count = 0;
    int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;  // x1, y1 inclusive
};
inline Coverage coverage(const BitmapData& b, int background = int(0xFF000000)) {
    Coverage c;
    for (int y = 0; y < b.get_height(); ++y)
        for (int x = 0; x < b.get_width(); ++x)
            if (b.getPixel32(x, y) != background) {
                ++c.count;
                c.x0 = std::min(c.x0, x);
                c.y0 = std::min(c.y0, y);
                c.x1 = std::max(c.x1, x);
                c.y1 = std::max(c.y1, y);
            }
    return c;
}

// Captures trace lines for the life of the object.
class TraceCapture {
public:
    TraceCapture() {
        _previous = rt::setTraceFunction([this](const rt::Dynamic& v, const rt::PosInfo&) { lines.push_back(v.toString()); });
    }
    ~TraceCapture() { rt::setTraceFunction(_previous); }
    std::vector<std::string> lines;

private:
    rt::TraceFunction _previous;
};

// Buffer-mode graphics off any stage, with the tests' asset table, from a clean engine graphics state.
class BufferModeTest : public testing::Test {
protected:
    void SetUp() override {
        assets = std::make_unique<enginetest::TestAssetTable>();
        enginetest::resetBrim();
        Brim::renderMode = bufferMode();
    }
    void TearDown() override {
        assets.reset();
        enginetest::resetBrim();
    }
    std::unique_ptr<enginetest::TestAssetTable> assets;
};

}  // namespace gfxtest
