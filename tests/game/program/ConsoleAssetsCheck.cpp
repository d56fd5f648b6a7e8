// A game of its own that enables the debug console without listing any of the console's assets,
// on the headless platform. Prints where the engine found its copies, how many of the console's
// six images loaded and the console's font:
//
//   console assets <folder>
//   images <n>
//   font <name>                 (empty: the platform's default face)

#include <cstdio>
#include <string>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/EngineData.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/debug/ConsoleAssets.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/Bitmap.h"
#include "nme/installer/Assets.h"
#include "rt/Reflect.h"
#include "rt/Startup.h"

int main() {
    using com::brimlet::Brim;
    nme::backend::HeadlessApp app(640, 480);
    rt::Ref<com::brimlet::Engine> engine;
    return rt::runMain([&] {
        nme::installer::Assets::install({});
        nme::Lib::create([&] { engine = rt::make<com::brimlet::Engine>(640, 480, 60.0, true); }, 640, 480, 60, 0, 0,
                         "check");
        auto console = Brim::get_console();
        console->enable();
        int images = 0;
        for (const char* field : {"_bmpLogo", "_butDebug", "_butOutput", "_butPlay", "_butPause", "_butStep"}) {
            auto bitmap = rt::getField(console, field).as<nme::display::Bitmap>();
            images += bitmap && bitmap->get_bitmapData();
        }
        const rt::Dynamic font = com::brimlet::debug::consoleFontName();
        std::printf("console assets %s\nimages %d\nfont %s\n", com::brimlet::EngineData::folder().c_str(),
                    images, font.isNull() ? "" : font.toString().c_str());
    });
}
