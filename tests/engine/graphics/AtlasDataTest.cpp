/*
 * Tests AtlasData, which batches tile quads per layer and draws them into per-layer sprites on the
 * stage. prepareTile appends eleven values per quad to a Layer batch: x, y, the tile index, a 2 ×
 * 2 matrix built from the angle and the two scales, and the four trailing values passed in. A
 * batch is drawn into its layer's sprite by renderData, by the static render(), or at once when
 * appending passes the draw-call threshold; drawing resets the batch's write index and clears its
 * dirty flag. Static state is shared across sheets: the layer sprites are kept on the stage, and
 * id-loaded sheets sit in a pool with reference counts. Each test gets a fresh headless World
 * holding that stage.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GraphicsTestSupport.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "com/brimlet/graphics/atlas/Layer.h"
#include "nme/display/Graphics.h"
#include "nme/display/Stage.h"

namespace {

using com::brimlet::Brim;
using com::brimlet::graphics::atlas::Atlas;
using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::graphics::atlas::Layer;
using nme::display::BitmapData;
using nme::display::Graphics;
using nme::geom::Rectangle;

// Tile batches drawn into a graphics object, and the quads they hold.
struct Drawn {
    // Counts the Tiles commands in the graphics, so each flush of a batch adds one.
    int batches = 0;
    // Counts every quad the graphics holds, summed over all of its batches.
    std::size_t quads = 0;
};
Drawn drawn(const Graphics& g) {
    Drawn d;
    for (const auto& c : g.commands())
        if (c.kind == Graphics::Command::Tiles) ++d.batches;
    d.quads = g.quads().size();
    return d;
}
// getSpriteByLayer returns the same sprite for a layer on each call, so counts taken here
// accumulate across flushes until AtlasData::clear().
Drawn drawnOnLayer(int layer) { return drawn(*AtlasData::getSpriteByLayer(layer)->get_graphics()); }

class AtlasDataTest : public testing::Test {
protected:
    void SetUp() override { world = std::make_unique<gfxtest::World>(200, 100, false); }
    void TearDown() override { world.reset(); }

    // A 4 × 4 sheet with one whole-image tile.
    rt::Ref<AtlasData> sheet() {
        // A sheet built straight from a bitmap rather than an asset id, so it is not pooled; its
        // single region becomes tile 0.
        auto data = rt::make<AtlasData>(rt::make<BitmapData>(4, 4, true, int(0xFFFF0000)));
        data->createRegion(rt::make<Rectangle>(0, 0, 4, 4));
        return data;
    }
    void quad(AtlasData& data, int layer, double x = 0, double angle = 0) {
        // The arguments are tile 0, then x, y 0, the layer, scale 2 and 3, the angle and four
        // trailing 1s. At angle 0 this gives a = 2 and d = 3.
        data.prepareTile(0, {x, 0, layer, 2, 3, angle, 1, 1, 1, 1});
    }

    std::unique_ptr<gfxtest::World> world;
};

TEST_F(AtlasDataTest, QuadHoldsElevenValuesAndTheExactMatrixAtAngleZero) {
    auto data = sheet();
    // Traced: x 5.5 and y −7 pass through, tile 0 is inserted, a = cos 0 × 2 = 2, b = c = 0, d =
    // cos 0 × 3 = 3. The layer 3 selects the batch and is not stored, and the last four values are
    // copied as given.
    data->prepareTile(0, {5.5, -7, 3, 2, 3, 0, 0.25, 0.5, 0.75, 0.4});
    auto batch = gfxtest::batchOf(data, 3);
    ASSERT_TRUE(batch);
    const Layer& l = *batch;
    ASSERT_EQ(l.index, 11);
    const std::vector<double> expected{5.5, -7, 0, 2, 0, 0, 3, 0.25, 0.5, 0.75, 0.4};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(l.data[i], expected[i]) << "value " << i;
    EXPECT_TRUE(l.dirty);
}

TEST_F(AtlasDataTest, NinetyDegreesTurnsTheMatrixWithCosineResidue) {
    auto data = sheet();
    // The angle is taken in degrees and turned into π/2 radians, whose cosine is about 6e−17
    // rather than 0, so a and d keep a tiny residue while b and c come out as exact ±scale.
    quad(*data, 0, 0, 90);
    auto batch = gfxtest::batchOf(data, 0);
    ASSERT_TRUE(batch);
    const auto& v = batch->data;
    EXPECT_EQ(v[4], 2);   // b = sin × scaleX
    EXPECT_EQ(v[5], -3);  // c = −sin × scaleY
    EXPECT_NE(v[3], 0);   // cos of the radian value is not exactly 0
    EXPECT_NEAR(v[3], 0, 1e-15);
    EXPECT_NEAR(v[6], 0, 1e-15);
}

TEST_F(AtlasDataTest, FirstQuadSelectsItsLayerEvenWhenItIsMinusOne) {
    auto data = sheet();
    // Before any quad the sheet has no current batch and _layerIndex is −1. A first quad on layer
    // −1 must still bind _layer, so the current batch cannot be picked by comparing layer numbers
    // alone.
    EXPECT_EQ(rt::getField(data, "_layerIndex"), rt::Dynamic(-1));
    EXPECT_FALSE(gfxtest::fieldOf<Layer>(data, "_layer"));
    quad(*data, -1);
    auto batch = gfxtest::batchOf(data, -1);
    ASSERT_TRUE(batch);
    EXPECT_EQ(gfxtest::fieldOf<Layer>(data, "_layer"), batch);
    EXPECT_EQ(batch->index, 11);
}

TEST_F(AtlasDataTest, BatchIsDrawnAtOnceOnlyAfterPassingTheThreshold) {
    auto data = sheet();
    // 2272 quads × 11 = 24992 values, which is still within the threshold of 25000, so nothing is
    // drawn yet.
    for (int i = 0; i < 2272; ++i) quad(*data, 10);
    auto batch = gfxtest::batchOf(data, 10);
    ASSERT_TRUE(batch);
    const Layer& l = *batch;
    EXPECT_EQ(l.index, 24992);
    EXPECT_TRUE(l.dirty);
    EXPECT_EQ(drawnOnLayer(10).batches, 0);

    quad(*data, 10);  // 25003 values > 25000
    // The same Layer object is reused after the early draw: its index goes back to 0 and it is
    // clean again.
    EXPECT_EQ(l.index, 0);
    EXPECT_FALSE(l.dirty);
    Drawn early = drawnOnLayer(10);
    EXPECT_EQ(early.batches, 1);
    EXPECT_EQ(early.quads, 2273u);

    // The next quads start a new batch, drawn by the end-of-frame flush into the same sprite.
    for (int i = 0; i < 5; ++i) quad(*data, 10);
    // render() flushes the five-quad batch into the sprite that still holds the early draw: 2
    // batches and 2273 + 5 = 2278 quads.
    AtlasData::render();
    Drawn all = drawnOnLayer(10);
    EXPECT_EQ(all.batches, 2);
    EXPECT_EQ(all.quads, 2278u);
}

TEST_F(AtlasDataTest, AShorterFrameDrawsOnlyItsOwnQuads) {
    auto data = sheet();
    for (int i = 0; i < 3; ++i) quad(*data, 10, i);
    AtlasData::render();
    EXPECT_EQ(drawnOnLayer(10).quads, 3u);

    // clear() empties the sprites' graphics, but the batch array still holds the 33 values of the
    // three earlier quads. The next render must draw only the one new quad and cut the array to
    // 11.
    AtlasData::clear();
    quad(*data, 10, 9);
    AtlasData::render();
    auto& g = *AtlasData::getSpriteByLayer(10)->get_graphics();
    ASSERT_EQ(g.quads().size(), 1u);
    EXPECT_EQ(g.quads()[0].x, 9);
    EXPECT_EQ(gfxtest::batchOf(data, 10)->data.size(), 11u);  // the stale tail was cut
}

TEST_F(AtlasDataTest, CleanBatchesAreNotDrawn) {
    auto data = sheet();
    quad(*data, 4);
    // renderData flushes this sheet's dirty batches. The second call finds layer 4 clean and adds
    // no Tiles command.
    data->renderData();
    EXPECT_EQ(drawnOnLayer(4).batches, 1);
    data->renderData();  // nothing appended since
    EXPECT_EQ(drawnOnLayer(4).batches, 1);
}

TEST_F(AtlasDataTest, LayerSpritesLieBehindTheStageChildrenHighestFirst) {
    auto& stage = *Brim::stage;
    // The children are counted before any layer sprite exists, so the four created below can be
    // told apart from the engine's root.
    int others = stage.get_numChildren();
    ASSERT_GE(others, 1);  // the root holding the engine
    auto first = stage.getChildAt(0);
    // The sprites are created in the order 10, 20, 15, −3, yet the stage orders them 20, 15, 10,
    // −3, ahead of the earlier children. Each new one is inserted by layer, with the higher layer
    // nearer the back.
    auto s10 = AtlasData::getSpriteByLayer(10);
    auto s20 = AtlasData::getSpriteByLayer(20);
    auto s15 = AtlasData::getSpriteByLayer(15);
    auto sNeg = AtlasData::getSpriteByLayer(-3);
    EXPECT_EQ(AtlasData::getSpriteByLayer(15), s15);
    EXPECT_EQ(stage.getChildAt(0), s20);
    EXPECT_EQ(stage.getChildAt(1), s15);
    EXPECT_EQ(stage.getChildAt(2), s10);
    EXPECT_EQ(stage.getChildAt(3), sNeg);
    EXPECT_EQ(stage.getChildAt(4), first);
    EXPECT_EQ(stage.get_numChildren(), others + 4);
}

TEST_F(AtlasDataTest, ClearEmptiesTheLayerSpritesButKeepsTheirChildren) {
    auto data = sheet();
    quad(*data, 10);
    AtlasData::render();
    auto sprite = AtlasData::getSpriteByLayer(10);
    // A child added to the sprite shows that clear() touches only the sprite's graphics.
    sprite->addChild(rt::make<nme::display::Sprite>());
    AtlasData::clear();
    EXPECT_TRUE(sprite->get_graphics()->empty());
    EXPECT_EQ(sprite->get_numChildren(), 1);
}

TEST_F(AtlasDataTest, AssetIdsShareOneSheetBitmapsDoNot) {
    // The string and Dynamic overloads both resolve to the pooled sheet. The second call returns
    // the same object and raises _refCount to 2, and the image cache gains one entry.
    auto a = AtlasData::create("gfx/Doom.png");
    auto b = AtlasData::create(rt::Dynamic("gfx/Doom.png"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(rt::getField(a, "_refCount"), rt::Dynamic(2));
    EXPECT_EQ(rt::getField(a, "_name"), rt::Dynamic("gfx/Doom.png"));
    EXPECT_EQ(a->width, 100);
    EXPECT_EQ(a->height, 8);
    EXPECT_EQ(enginetest::brimStatic("_bitmap").as<rt::DynamicObject>()->names().size(), 1u);  // loaded once

    // Bitmaps are not pooled: each create gives a new sheet with count 1 and no name. That makes
    // three sheets in use, one shared and two own.
    auto bitmap = rt::make<BitmapData>(3, 3);
    auto c = AtlasData::create(bitmap);
    auto d = AtlasData::create(bitmap);
    EXPECT_NE(c, d);
    EXPECT_EQ(rt::getField(c, "_refCount"), rt::Dynamic(1));
    EXPECT_EQ(rt::getField(d, "_refCount"), rt::Dynamic(1));
    EXPECT_TRUE(rt::getField(c, "_name").isNull());
    EXPECT_EQ(gfxtest::sheetsInUse(), 3u);
}

TEST_F(AtlasDataTest, RegionsAreNumberedInOrderOfAddition) {
    auto data = AtlasData::create(rt::make<BitmapData>(8, 8));
    // Each region takes the sheet's next tile number: 0, 1, 2. _tileIndex then holds 3 and the
    // tilesheet has three tiles.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(data->createRegion(rt::make<Rectangle>(i, 0, 2, 2))->tileIndex, i);
    EXPECT_EQ(rt::getField(data, "_tileIndex"), rt::Dynamic(3));
    EXPECT_EQ(gfxtest::fieldOf<nme::display::Tilesheet>(data, "_tilesheet")->get_tileCount(), 3);
}

TEST_F(AtlasDataTest, AnIdWithoutAnImageGivesAnEmptySheetThatDrawsNothing) {
    // An id with no image still yields a sheet, one of size 0 × 0, and a region on it gets tile 0.
    // Drawing that region leaves the rendered frame without coverage.
    auto data = AtlasData::create("gfx/Missing.png");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->width, 0);
    EXPECT_EQ(data->height, 0);
    auto region = Atlas::loadImageAsRegion("gfx/Missing.png");
    EXPECT_EQ(region->tileIndex, 0);
    region->draw(10, 10, 10);
    auto frame = world->frame();
    EXPECT_EQ(gfxtest::coverage(*frame).count, 0);
}

TEST_F(AtlasDataTest, TheLastReleaseStopsDrawingAndForgetsTheId) {
    auto shared = AtlasData::create("gfx/Cursor.png");
    AtlasData::create("gfx/Cursor.png");
    auto own = AtlasData::create(rt::make<BitmapData>(2, 2));
    // destroy releases one of the shared sheet's two references, so it stays in use alongside own.
    shared->destroy();
    EXPECT_EQ(gfxtest::sheetsInUse(), 2u);  // one holder left

    AtlasData::destroyAll();  // one release each: both reach 0
    EXPECT_EQ(gfxtest::sheetsInUse(), 0u);
    EXPECT_TRUE(rt::getStatic(AtlasData::staticClass(), "_dataPool").as<rt::DynamicObject>()->names().empty());
    // The bitmap sheet was released once by destroyAll and is down to 0 as well.
    EXPECT_EQ(rt::getField(own, "_refCount"), rt::Dynamic(0));

    // The pool no longer holds the id, so create builds a new sheet instead of returning the
    // released one.
    auto again = AtlasData::create("gfx/Cursor.png");
    EXPECT_NE(again, shared);
    EXPECT_EQ(rt::getField(again, "_refCount"), rt::Dynamic(1));
}

TEST_F(AtlasDataTest, MembersAreReachableByName) {
    auto data = sheet();
    EXPECT_EQ(rt::getProperty(data, "_renderFlags"), rt::Dynamic(0x1C));
    EXPECT_EQ(rt::getProperty(data, "width"), rt::Dynamic(4));
    // The eleven arguments are passed by name in declared order: tile 0, x 1, y 2, layer 7, scales
    // 1 and 1, angle 0 and four 1s. The resulting batch is keyed by the string "7" in _layers.
    rt::callMethod(data, "prepareTile", {0, 1.0, 2.0, 7, 1.0, 1.0, 0.0, 1.0, 1.0, 1.0, 1.0});
    auto layers = rt::getProperty(data, "_layers").as<rt::DynamicObject>();
    ASSERT_TRUE(layers);
    auto layer = layers->get("7").as<Layer>();
    ASSERT_TRUE(layer);
    EXPECT_EQ(rt::getProperty(layer, "index"), rt::Dynamic(11));
    EXPECT_EQ(rt::getProperty(layer, "data").as<rt::Array>()->size(), 11u);
    // The threshold read by name is the 25000 that the early-draw test crosses.
    EXPECT_EQ(rt::getStatic(Atlas::staticClass(), "drawCallThreshold"), rt::Dynamic(25000));
    auto sprite = rt::callStatic(AtlasData::staticClass(), "getSpriteByLayer", {7}).as<nme::display::Sprite>();
    EXPECT_EQ(sprite, AtlasData::getSpriteByLayer(7));
}

}  // namespace
