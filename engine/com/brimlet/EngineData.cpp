/*
 * Finds and loads the files the engine ships, for a game that does not list them itself. folder
 * searches once beside the engine's library, and copyOf decides per id whether that copy applies.
 * image and font then load the copy or fall back to the asset table.
 */
#include "com/brimlet/EngineData.h"

#include <system_error>

#include "nme/display/BitmapData.h"
#include "nme/installer/Assets.h"
#include "nme/system/System.h"
#include "nme/text/Font.h"

namespace com::brimlet {

namespace fs = std::filesystem;
using nme::installer::Assets;

std::span<const EngineData::File> EngineData::files() { return enginedata::FILES; }

const fs::path& EngineData::folder() {
    // Worked out on the first call and kept; later calls return the same path even if the files
    // change.
    static const fs::path found = [] {
        const fs::path library = nme::system::System::folderOf(reinterpret_cast<const void*>(&EngineData::folder));
        if (library.empty()) return fs::path();
        for (const char* relative : {BRIMLET_INSTALLED_DATA, BRIMLET_BUILT_DATA}) {
            const fs::path candidate = (library / relative).lexically_normal();
            bool complete = true;
            std::error_code ec;
            // The installed folder is tried before the build's, and a folder counts only if it
            // holds every shipped file. The error code makes an unreadable path count as missing
            // instead of throwing.
            for (const File& f : files()) complete = complete && fs::is_regular_file(candidate / f.id, ec);
            if (complete) return candidate;
        }
        return fs::path();
    }();
    return found;
}

fs::path EngineData::copyOf(const std::string& id) {
    // Only the shipped ids reach the engine's folder, and the game's own row wins.
    for (const File& f : files()) {
        if (id != f.id) continue;
        // An id the game's asset table lists is left to the table, as is every id when no engine
        // folder was found.
        if (folder().empty() || !Assets::getResourceName(id).isNull()) return {};
        return folder() / id;
    }
    return {};
}

rt::Ref<nme::display::BitmapData> EngineData::image(const std::string& id) {
    const fs::path copy = copyOf(id);
    if (copy.empty()) return Assets::getBitmapData(id);
    return nme::display::BitmapData::load(copy.string());
}

rt::Ref<nme::text::Font> EngineData::font(const std::string& id) {
    const fs::path copy = copyOf(id);
    if (copy.empty()) return Assets::getFont(id);
    return rt::make<nme::text::Font>(copy.string());
}

}  // namespace com::brimlet
