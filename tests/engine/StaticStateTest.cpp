// One call (rt::resetStatics) puts every class's process-wide state back to its start-up value:
// the engine's, and the platform's below it.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "TestAssetTable.h"
#include "com/brimlet/RenderMode.h"
#include "com/brimlet/debug/LayerList.h"
#include "com/brimlet/masks/Polygon.h"
#include "nme/events/Event.h"
#include "nme/events/EventDispatcher.h"
#include "nme/io/LoadFailure.h"
#include "nme/net/URLRequest.h"
#include "nme/render/TileRenderer.h"
#include "nme/text/Font.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/ui/Multitouch.h"
#include "rt/StaticState.h"
#include "rt/Trace.h"

namespace {

namespace fs = std::filesystem;
using com::brimlet::Brim;
using com::brimlet::utils::Input;
using nme::display::BitmapData;

rt::Dynamic staticOf(const rt::ClassInfo& cls, const std::string& name) { return rt::getStatic(cls, name); }
std::size_t sizeOf(const rt::Dynamic& map) {
    auto o = map.as<rt::DynamicObject>();
    return o ? o->names().size() : 0;
}

// Trace lines, counted while it lives.
struct Traces {
    Traces() {
        previous = rt::setTraceFunction([this](const rt::Dynamic&, const rt::PosInfo&) { ++count; });
    }
    ~Traces() { rt::setTraceFunction(previous); }
    int count = 0;
    rt::TraceFunction previous;
};

class StaticStateTest : public testing::Test {
protected:
    void SetUp() override {
        rt::resetStatics();
        dir = fs::temp_directory_path() / ("brimlet-state-" + std::to_string(::getpid()));
        fs::create_directories(dir);
    }
    void TearDown() override {
        rt::resetStatics();
        fs::remove_all(dir);
    }
    // Files are replaced, not rewritten: a face may still map the old one.
    std::string copyAsset(const std::string& id, const std::string& name) const {
        const fs::path to = dir / name;
        fs::copy_file(enginetest::builtAssets() / id, dir / "new", fs::copy_options::overwrite_existing);
        fs::rename(dir / "new", to);
        return to.string();
    }
    std::string garbage(const std::string& name) const {
        const fs::path to = dir / name;
        std::ofstream(dir / "new", std::ios::binary | std::ios::trunc) << "not what the name says";
        fs::rename(dir / "new", to);
        return to.string();
    }
    fs::path dir;
};

// Each case changes one class's state the way code does, then says whether it is at its start-up
// value. The change must show before the reset and be gone after it.
TEST_F(StaticStateTest, OneResetPutsEveryClassBackToItsStartUpValue) {
    enginetest::TestAssetTable assets;
    const auto tiles = nme::render::TileRenderer::settings();
    auto listener = rt::make<nme::events::EventDispatcher>();
    bool listening = false;
    int frames = 0;
    std::string path, face;
    rt::Ref<nme::text::TextField> field;
    auto text = [&] {
        auto f = rt::make<nme::text::TextField>();
        f->set_defaultTextFormat(rt::make<nme::text::TextFormat>(face, 24));
        f->set_text("High Score: 12");
        return f;
    };

    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<bool()> atStartUp;
    };
    const Case cases[] = {
        {"Brim",
         [] {
             Brim::width = 320;
             Brim::camera->x = 5;
             Brim::set_scene(rt::make<com::brimlet::Scene>());
         },
         [] { return Brim::width == 0 && Brim::camera->x == 0 && Brim::gotoIsNull() && Brim::get_scene(); }},
        {"Input",
         [] {
             auto keys = rt::make<rt::Array>();
             keys->push(65);
             Input::define("jump", keys);
             Input::keyString = "abc";
         },
         [] { return Input::keyString.empty() && sizeOf(staticOf(Input::staticClass(), "_control")) == 0; }},
        {"Sfx", [] { com::brimlet::Sfx::setVolume("music", 0.25); },
         [] { return com::brimlet::Sfx::getVolume("music") == 1; }},
        // After Brim's: it keeps the shared objects of the new Brim state, not of the old.
        {"Draw",
         [] {
             com::brimlet::utils::Draw::blend = "add";
             com::brimlet::utils::Draw::setTarget(rt::make<BitmapData>(4, 4));
         },
         [] {
             const auto& draw = com::brimlet::utils::Draw::staticClass();
             return com::brimlet::utils::Draw::blend.isNull() && staticOf(draw, "_target").isNull() &&
                    staticOf(draw, "_graphics") == rt::Dynamic(Brim::sprite->get_graphics()) &&
                    staticOf(draw, "_rect") == rt::Dynamic(Brim::rect);
         }},
        {"Image",
         [] {
             Brim::renderMode = 1 << com::brimlet::RenderMode::BUFFER()->index();
             rt::make<com::brimlet::graphics::Image>(rt::make<BitmapData>(4, 4), nullptr, "key")->set_flipped(true);
         },
         [] { return sizeOf(staticOf(com::brimlet::graphics::Image::staticClass(), "_flips")) == 0; }},
        {"Atlas", [] { com::brimlet::graphics::atlas::Atlas::drawCallThreshold = 5; },
         [] { return com::brimlet::graphics::atlas::Atlas::drawCallThreshold == 25000; }},
        {"AtlasData", [] { com::brimlet::graphics::atlas::AtlasData::getSpriteByLayer(3); },
         [] {
             return sizeOf(staticOf(com::brimlet::graphics::atlas::AtlasData::staticClass(), "_sprites")) == 0;
         }},
        {"Polygon", [] { com::brimlet::masks::Polygon::vertical->x = 9; },
         [] {
             const auto& v = *com::brimlet::masks::Polygon::vertical;
             return v.x == 0 && v.y == 1;
         }},
        {"LayerList", [] { com::brimlet::debug::LayerList::DRAG = 0.1; },
         [] { return com::brimlet::debug::LayerList::DRAG == 0.8; }},
        {"Stage",
         [] { nme::display::Stage::shouldRotateInterface = rt::Function::of([](const rt::Args&) { return rt::Dynamic(); }); },
         [] { return !nme::display::Stage::shouldRotateInterface; }},
        {"Multitouch", [] { nme::ui::Multitouch::set_inputMode(nme::ui::MultitouchInputMode::TOUCH_POINT); },
         [] { return nme::ui::Multitouch::get_inputMode() == nme::ui::MultitouchInputMode::NONE; }},
        // The table is the program's, installed once: it stays; what was loaded through it goes.
        {"Assets", [] { nme::installer::Assets::getBitmapData("gfx/Doom.png"); },
         [] {
             using nme::installer::Assets;
             return Assets::cachedBitmapData.empty() && !Assets::initialized &&
                    !Assets::getResourceName("gfx/Doom.png").isNull();
         }},
        {"Platform", [] { enginetest::freshPlatform(); }, [] { return nme::core::Platform::instance() == nullptr; }},
        {"LoadFailure",
         [] { NME_LOAD_FAILED("image", "nowhere.png", "missing"); },
         [] {
             Traces traces;
             NME_LOAD_FAILED("image", "nowhere.png", "missing");
             return traces.count == 1;
         }},
        // A file is decoded once; a new one under the same name is read only after a reset.
        {"Sound",
         [&] {
             path = garbage("sound.wav");
             rt::make<nme::media::Sound>(rt::make<nme::net::URLRequest>(path));
             copyAsset("sfx/dead.wav", "sound.wav");
         },
         [&] { return path.empty() || rt::make<nme::media::Sound>(rt::make<nme::net::URLRequest>(path))->loaded(); }},
        // Faces likewise. A text laid out with a face that went since is laid out again, as a new
        // text is: it never draws with a face that is gone.
        {"Font",
         [&] {
             path = copyAsset("font/04B_03__.ttf", "face.ttf");
             face = rt::make<nme::text::Font>(path)->get_fontName();
             garbage("face.ttf");
             field = text();
             field->get_textWidth();
         },
         [&] {
             if (path.empty()) return true;
             const bool laidOutAsNew = field->layout().style.face == text()->layout().style.face;
             rt::make<BitmapData>(256, 32)->draw(field);
             return rt::make<nme::text::Font>(path)->get_fontName().empty() && laidOutAsNew;
         }},
        // An object alive across the reset is out of the frame list; its next listener adds it again.
        {"EventDispatcher",
         [&] {
             listening = true;
             listener->addEventListener(nme::events::Event::ENTER_FRAME, rt::Function::of([&](const rt::Args&) {
                                            ++frames;
                                            return rt::Dynamic();
                                        }));
         },
         [&] {
             frames = 0;
             nme::events::EventDispatcher::broadcastEnterFrame();
             if (!listening) return frames == 0;
             const bool none = frames == 0;
             listener->addEventListener(nme::events::Event::ENTER_FRAME,
                                        rt::Function::of([](const rt::Args&) { return rt::Dynamic(); }));
             nme::events::EventDispatcher::broadcastEnterFrame();
             return none && frames == 1;
         }},
        {"TileRenderer",
         [] {
             auto s = nme::render::TileRenderer::settings();
             s.threads = 1;
             s.bandedFrom = 7;
             nme::render::TileRenderer::configure(s);
         },
         [&] {
             const auto s = nme::render::TileRenderer::settings();
             return s.threads == tiles.threads && s.bandedFrom == tiles.bandedFrom && s.kernels == tiles.kernels;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rt::resetStatics();
        path.clear();
        listening = false;
        ASSERT_TRUE(c.atStartUp()) << "not at start-up before the change";
        rt::resetStatics();
        c.change();
        EXPECT_FALSE(c.atStartUp()) << "the change does not show";
        rt::resetStatics();
        EXPECT_TRUE(c.atStartUp()) << "the reset left the change";
        field = nullptr;
    }
}

// Every static reachable by name with storage of its own, in every class registered, comes back
// to its start-up value: a static kept outside the reset fails here, whichever class adds it.
TEST_F(StaticStateTest, EveryStaticFieldByNameComesBack) {
    struct Changed {
        const rt::ClassInfo* cls;
        std::string name;
        rt::Dynamic was;
    };
    std::vector<Changed> changed;
    for (const rt::ClassInfo* cls : rt::allClasses()) {
        for (const std::string& name : cls->staticMemberNames()) {
            const rt::Member* m = cls->findStatic(name);
            if (!m || !m->setField || !m->getField) continue;
            const rt::Dynamic was = m->getField(nullptr);
            rt::Dynamic other;
            if (was.isBool()) other = !was.asBool();
            else if (was.isInt()) other = was.asInt() + 1;
            else if (was.isFloat()) other = was.asFloat() + 0.5;
            else if (was.isString()) other = was.asString() + "!";
            else continue;
            m->setField(nullptr, other);
            if (m->getField(nullptr) == was) continue;  // a write by name that does not take
            changed.push_back({cls, name, was});
        }
    }
    ASSERT_GT(changed.size(), 20u);  // Brim's alone are more
    rt::resetStatics();
    for (const Changed& c : changed)
        EXPECT_EQ(c.cls->findStatic(c.name)->getField(nullptr), c.was) << c.cls->name() << "." << c.name;
}

}  // namespace
