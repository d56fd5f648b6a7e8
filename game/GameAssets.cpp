#include "GameAssets.h"

#include <set>
#include <string>
#include <system_error>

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

bool holdsAssets(const fs::path& folder, const std::vector<std::string>& names) {
    std::error_code ec;
    for (const auto& name : names)
        if (!fs::is_directory(folder / name, ec)) return false;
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
    static const std::vector<nme::installer::Assets::Entry> table = {
        listed("gfx/debug/console_debug.png", "image"),
        listed("gfx/debug/console_logo.png", "image"),
        listed("gfx/debug/console_output.png", "image"),
        listed("gfx/debug/console_pause.png", "image"),
        listed("gfx/debug/console_play.png", "image"),
        listed("gfx/debug/console_step.png", "image"),
        listed("gfx/preloader/brimlet.png", "image"),
        listed("font/04B_03__.ttf", "font"),
        listed("gfx/Background.png", "image"),
        listed("gfx/Cursor.png", "image"),
        listed("gfx/Doom.png", "image"),
        listed("sfx/dead.wav", "sound"),
        listed("sfx/Trance.wav", "sound"),
    };
    return table;
}

std::vector<fs::path> gameAssetFolders() {
    std::error_code ec;
    std::vector<fs::path> folders{fs::current_path(ec)};
    // The program's own file, links resolved: a link to it elsewhere still finds its folders.
    const fs::path program = fs::read_symlink("/proc/self/exe", ec);
    if (!ec && program.is_absolute()) {
        const fs::path beside = program.parent_path();
        for (const char* relative : {QUORVEX_BUILT_ASSETS, QUORVEX_INSTALLED_ASSETS})
            folders.push_back((beside / relative).lexically_normal());
    }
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
