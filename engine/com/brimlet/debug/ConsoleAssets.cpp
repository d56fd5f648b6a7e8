#include "com/brimlet/debug/ConsoleAssets.h"

#include "com/brimlet/Brim.h"
#include "nme/display/BitmapData.h"
#include "nme/text/Font.h"
#include "rt/ClassInfo.h"

namespace com::brimlet::debug {

namespace {

const rt::ClassInfo* assetTable() { return rt::findClass("nme.installer.Assets"); }

rt::Ref<nme::text::Font> font(const rt::ClassInfo& assets, const std::string& id) {
    return rt::callStatic(assets, "getFont", {id}).as<nme::text::Font>();
}

}  // namespace

rt::Dynamic consoleFontName() {
    const rt::ClassInfo* assets = assetTable();
    if (!assets) return {};
    rt::Ref<nme::text::Font> f = font(*assets, "font/04B_03__.ttf");
    if (!f) f = font(*assets, Brim::defaultFont);
    if (!f || f->get_fontName().empty()) return {};
    return f->get_fontName();
}

rt::Ref<nme::display::BitmapData> consoleImage(const std::string& id) {
    const rt::ClassInfo* assets = assetTable();
    if (!assets) return nullptr;
    return rt::callStatic(*assets, "getBitmapData", {id}).as<nme::display::BitmapData>();
}

}  // namespace com::brimlet::debug
