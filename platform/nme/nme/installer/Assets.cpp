/*
 * Serves asset lookups from the installed table. install stores the rows and resets the state. The
 * first lookup runs initialize, which copies each row's path and kind into maps keyed by id. The
 * typed getters check the id's kind before loading the file. Images can be cached per id, while
 * other kinds load anew on each call. Failed lookups return null or an empty Dynamic, and the
 * typed ones report the failure through rt::trace.
 */
#include "nme/installer/Assets.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "nme/display/BitmapData.h"
#include "nme/media/Sound.h"
#include "nme/net/URLRequest.h"
#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"
#include "rt/Trace.h"

namespace nme::installer {

BRIM_STATE_START(Assets, 100) { return {}; }

std::vector<Assets::Entry> Assets::_table;

BRIM_REFLECT(Assets, "nme.installer.Assets") {
    r.staticField("initialized", &Assets::initialized)
        .staticMethod("initialize", &Assets::initialize)
        .staticMethod("getBitmapData", &Assets::getBitmapData, {true})
        .staticMethod("getFont", &Assets::getFont)
        .staticMethod("getSound", &Assets::getSound)
        .staticMethod("getBytes", &Assets::getBytes)
        .staticMethod("getText", &Assets::getText)
        .staticMethod("getMovieClip", &Assets::getMovieClip)
        .staticMethod("getResourceName", &Assets::getResourceName);
}

namespace {

// Messages carry the call site of the lookup that reports them.
void report(const std::string& message, const char* method, int line) {
    rt::trace(rt::Dynamic("[nme.Assets] " + message), rt::PosInfo{"Assets", line, "nme.installer.Assets", method});
}

std::string quoted(const std::string& s) { return "\"" + s + "\""; }

// Takes the text before the first colon, so "lib:img" gives "lib"; an id with no colon is returned
// whole.
std::string libraryName(const std::string& id) { return id.substr(0, id.find(':')); }

std::string lower(std::string s) {
    // Each char is widened through unsigned char first, because std::tolower on a negative char
    // value is undefined.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

}  // namespace

void Assets::install(std::vector<Entry> table) {
    _table = std::move(table);
    // Returning to the start state clears initialized, the maps and the image cache, so the next
    // lookup rebuilds everything from the new rows.
    state = startState();
}

void Assets::initialize() {
    // Only the first call per state fills the maps. When two rows share an id, the later row's
    // path and kind overwrite the earlier ones.
    if (initialized) return;
    for (const Entry& e : _table) {
        resourceNames[e.id] = e.path;
        resourceTypes[e.id] = e.kind;
    }
    initialized = true;
}

bool Assets::hasKind(const std::string& id, const std::string& kind) {
    auto it = resourceTypes.find(id);
    // Only the table's side is lowercased, so a row of kind "Image" matches "image", but callers
    // must pass the kind in lower case. An id absent from the table matches no kind.
    return it != resourceTypes.end() && lower(it->second) == kind;
}

rt::Ref<display::BitmapData> Assets::getBitmapData(const std::string& id, bool useCache) {
    initialize();
    if (hasKind(id, "image")) {
        if (useCache) {
            auto it = cachedBitmapData.find(id);
            if (it != cachedBitmapData.end()) return it->second;
        }
        // resourceNames has this id, because hasKind found it in resourceTypes and initialize
        // fills both maps from the same rows.
        auto data = display::BitmapData::load(resourceNames[id]);
        // A failed load is remembered too, so a missing file is looked for once.
        if (useCache) cachedBitmapData[id] = data;
        return data;
    }
    // An unknown id without a colon is reported as a missing image; one with a colon is reported
    // as a missing library, named by the text before the colon.
    if (id.find(':') == std::string::npos) {
        report("There is no BitmapData asset with an ID of " + quoted(id), "getBitmapData", 149);
        return nullptr;
    }
    report("There is no asset library named " + quoted(libraryName(id)), "getBitmapData", 143);
    return nullptr;
}

rt::Ref<text::Font> Assets::getFont(const std::string& id) {
    initialize();
    // The Font is built from the file path alone; this function does not check that the file
    // exists.
    if (hasKind(id, "font")) return rt::make<text::Font>(resourceNames[id]);
    report("There is no Font asset with an ID of " + quoted(id), "getFont", 187);
    return nullptr;
}

rt::Ref<media::Sound> Assets::getSound(const std::string& id) {
    initialize();
    // Sound and music rows share the same path handling, and only the last constructor argument
    // tells them apart. Example: a row of kind "Music" yields a Sound with that flag set to true.
    if (hasKind(id, "sound") || hasKind(id, "music")) {
        bool music = hasKind(id, "music");
        return rt::make<media::Sound>(rt::make<net::URLRequest>(resourceNames[id]), nullptr, music);
    }
    report("There is no Sound asset with an ID of " + quoted(id), "getSound", 275);
    return nullptr;
}

rt::Ref<utils::ByteArray> Assets::getBytes(const std::string& id) {
    initialize();
    auto it = resourceNames.find(id);
    // There is no kind check, so any listed id, an image or a font included, can be read as raw
    // bytes.
    if (it != resourceNames.end()) return utils::ByteArray::readFile(it->second);
    report("There is no String or ByteArray asset with an ID of " + quoted(id), "getBytes", 168);
    return nullptr;
}

rt::Dynamic Assets::getText(const std::string& id) {
    auto bytes = getBytes(id);
    if (!bytes) return {};
    // Decodes get_length() bytes. An unlisted id gives an empty Dynamic, and getBytes has already
    // reported it.
    return bytes->readUTFBytes(bytes->get_length());
}

rt::Dynamic Assets::getMovieClip(const std::string& id) {
    initialize();
    report("There is no asset library named " + quoted(libraryName(id)), "getMovieClip", 239);
    return {};
}

rt::Dynamic Assets::getResourceName(const std::string& id) {
    initialize();
    auto it = resourceNames.find(id);
    // Unlike the typed getters, an unknown id yields an empty value with no report.
    if (it == resourceNames.end()) return {};
    return it->second;
}

}  // namespace nme::installer
