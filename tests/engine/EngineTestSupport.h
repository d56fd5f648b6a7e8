#pragma once
// Shared set-up for engine tests: the process's state as at start-up, and a headless platform
// whose millisecond clock the test moves by hand.

#include <functional>
#include <memory>
#include <string>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/Sfx.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/atlas/Atlas.h"
#include "com/brimlet/graphics/atlas/AtlasData.h"
#include "com/brimlet/utils/Draw.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/Tweener.h"
#include "com/brimlet/debug/Console.h"
#include "nme/display/BitmapData.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/geom/Rectangle.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessBackend.h"
#include "nme/core/Platform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundTransform.h"
#include "nme/ui/Multitouch.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/DynamicObject.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

namespace enginetest {

using com::brimlet::Brim;

// Puts every class's state back to its start-up value, the platform's included: afterwards there
// is no platform until the test makes one (freshPlatform, or a HeadlessApp, which resets too).
inline void resetBrim() { rt::resetStatics(); }

// Brim's internal statics, reached by name as the engine exposes them.
inline rt::Dynamic brimStatic(const std::string& name) { return rt::getStatic(Brim::staticClass(), name); }
inline void setBrimStatic(const std::string& name, const rt::Dynamic& value) {
    rt::setStatic(Brim::staticClass(), name, value);
}

// Internal maps and lists, read by name as the engine's classes expose them: a map as an object
// keyed by the key's text, a list as an array.
inline rt::Ref<rt::DynamicObject> mapOf(const rt::Dynamic& obj, const std::string& member) {
    return rt::getProperty(obj, member).as<rt::DynamicObject>();
}
// One entry of such a map; null when the key is absent.
inline rt::Dynamic entryOf(const rt::Dynamic& obj, const std::string& member, const std::string& key) {
    auto map = mapOf(obj, member);
    return map ? map->get(key) : rt::Dynamic();
}
inline rt::Dynamic entryOf(const rt::Dynamic& obj, const std::string& member, int key) {
    return entryOf(obj, member, std::to_string(key));
}
inline rt::Args itemsOf(const rt::Dynamic& obj, const std::string& member) {
    auto array = rt::getProperty(obj, member).as<rt::Array>();
    return array ? array->values() : rt::Args();
}

// A fresh headless platform of the given window size; the clock starts at `startMs`.
inline nme::backend::HeadlessBackend& freshPlatform(int width = 640, int height = 480, double startMs = 1000) {
    auto backend = std::make_unique<nme::backend::HeadlessBackend>(width, height);
    auto* raw = backend.get();
    raw->setNow(startMs);
    nme::core::Platform::reset(std::move(backend));
    return *raw;
}

// Opens the headless window and runs `onCreated` inside the creation callback, as the game does.
inline void createWindow(int width, int height, const std::function<void()>& onCreated) {
    nme::Lib::create(onCreated, width, height, 60, 0, 0, "test");
}

}  // namespace enginetest
