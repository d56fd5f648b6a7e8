#include "GameAssets.h"

#include <set>
#include <string>
#include <system_error>

#include "com/brimlet/EngineData.h"
#include "nme/system/System.h"
#include "rt/Error.h"

namespace fs = std::filesystem;

namespace {

// Every id is its own path.
nme::installer::Assets::Entry listed(const char* id, const char* kind) { return {id, id, kind}; }

// The top folders of the table's ids, in the table's order.
std::vector<std::string> assetFolders() {
    std::vector<std::string> folders;
    std::set<std::string> seen;
    for (const auto& e : gameAssets()) {
        std::string top = fs::path(e.id).begin()->string();
        if (seen.insert(top).second) folders.push_back(top);
    }
    return folders;
}

// Each asset folder holds at least one of the table's files: empty folders of those names (a
// stray working directory) are not the assets, while a set with one file missing still is, and
// its loader names the missing file.
bool holdsAssets(const fs::path& folder, const std::vector<std::string>& names) {
    std::error_code ec;
    for (const auto& name : names) {
        bool found = false;
        for (const auto& e : gameAssets())
            if (!found && fs::path(e.id).begin()->string() == name) found = fs::is_regular_file(folder / e.id, ec);
        if (!found) return false;
    }
    return true;
}

// "a, b and c"
std::string listing(const std::vector<std::string>& items, const char* last) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? last : ", ";
        out += items[i];
    }
    return out;
}

}  // namespace

const std::vector<nme::installer::Assets::Entry>& gameAssets() {
    static const std::vector<nme::installer::Assets::Entry> table = [] {
        // The game ships its own copies of the engine's files (its console images and font), in
        // the same folders, so it lists them too.
        std::vector<nme::installer::Assets::Entry> rows;
        for (const auto& f : com::brimlet::EngineData::files()) rows.push_back(listed(f.id, f.kind));
        for (const auto& row : {listed("gfx/preloader/brimlet.png", "image"), listed("gfx/Background.png", "image"),
                                listed("gfx/Cursor.png", "image"), listed("gfx/Doom.png", "image"),
                                listed("sfx/dead.wav", "sound"), listed("sfx/Trance.wav", "sound")})
            rows.push_back(row);
        return rows;
    }();
    return table;
}

std::vector<fs::path> gameAssetFolders() {
    std::error_code ec;
    std::vector<fs::path> folders{fs::current_path(ec)};
    // The program's own folder, links resolved: a link to it elsewhere still finds its folders.
    const fs::path beside = nme::system::System::folderOf();
    if (!beside.empty())
        for (const char* relative : {QUORVEX_BUILT_ASSETS, QUORVEX_INSTALLED_ASSETS})
            folders.push_back((beside / relative).lexically_normal());
    return folders;
}

std::vector<nme::installer::Assets::Entry> gameAssetsFrom(const std::vector<fs::path>& folders) {
    const std::vector<std::string> names = assetFolders();
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    for (const fs::path& folder : folders) {
        if (folder.empty() || !holdsAssets(folder, names)) continue;
        std::vector<nme::installer::Assets::Entry> table = gameAssets();
        if (fs::equivalent(folder, here, ec)) return table;
        for (auto& e : table) e.path = (folder / e.id).string();
        return table;
    }
    std::vector<std::string> looked;
    for (const fs::path& folder : folders)
        if (!folder.empty()) looked.push_back(folder.string());
    throw rt::Error("Cannot find the game's assets (the folders " + listing(names, " and ") + ") in " +
                    listing(looked, " or "));
}
