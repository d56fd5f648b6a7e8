// An atlas description (TextureAtlas's XML reader), then its regions in use: drawn into their
// layers and cut, as the engine's atlas graphics do.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "GameAssets.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/graphics/atlas/AtlasRegion.h"
#include "com/brimlet/graphics/atlas/TextureAtlas.h"
#include "nme/geom/Rectangle.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"

using com::brimlet::graphics::atlas::AtlasData;
using com::brimlet::graphics::atlas::AtlasRegion;
using com::brimlet::graphics::atlas::TextureAtlas;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzz::silenceTraces();
        // Image paths in a description are ids of the game's table, files in the assets' folder.
        std::filesystem::current_path(fuzz::assetsDir());
        nme::installer::Assets::install(gameAssets());
        return true;
    }();
    (void)ready;
    // No atlas and no cached image of an earlier input; the table stays.
    rt::resetStatics();

    const std::string text(reinterpret_cast<const char*>(data), size);
    auto atlas = TextureAtlas::parseTexturePacker(text, "fuzz.xml");
    if (!atlas) return 0;
    FUZZ_CHECK(size <= TextureAtlas::MAX_DESCRIPTION_BYTES, "a description over the size cap was read");
    // The atlas's regions and its sheet's tile count, read by name as the engine exposes them.
    auto regions = rt::getField(atlas, "_regions").as<rt::DynamicObject>();
    auto sheet = rt::getField(atlas, "_data").as<AtlasData>();
    FUZZ_CHECK(regions && sheet, "an atlas without its regions or its sheet");
    const int tiles = rt::getField(sheet, "_tileIndex").asInt();
    int layer = 0;
    for (const auto& name : regions->names()) {
        auto region = regions->get(name).as<AtlasRegion>();
        FUZZ_CHECK(region && region->rect && region->parent == sheet, "a region outside its atlas");
        FUZZ_CHECK(region->tileIndex >= 0 && region->tileIndex < tiles,
                   "a region names a tile its atlas does not have");
        const auto& r = *region->rect;
        FUZZ_CHECK(std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height),
                   "a region's rectangle is not finite");
        region->draw(r.x, r.y, layer++ % 4, 2, 0.5, region->rotated ? 90 : 0);
        region->clip(rt::make<nme::geom::Rectangle>(1, 1, r.width / 2, r.height / 2));
    }
    return 0;
}
