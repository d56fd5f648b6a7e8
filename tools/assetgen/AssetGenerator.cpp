#include "AssetGenerator.h"

#include "AssetWriter.h"
#include "ConsoleArt.h"
#include "GameArt.h"
#include "Music.h"
#include "WavFile.h"

#include <functional>

namespace assetgen {

namespace {

struct ImageAsset {
    const char* id;
    int width;
    int height;
    void (*paint)(Surface&);
};

const ImageAsset kImages[] = {
    {"gfx/debug/console_debug.png", kConsoleIcon, kConsoleIcon, paintDebugIcon},
    {"gfx/debug/console_logo.png", kConsoleLogoWidth, kConsoleLogoHeight, paintConsoleLogo},
    {"gfx/debug/console_output.png", kConsoleIcon, kConsoleIcon, paintOutputIcon},
    {"gfx/debug/console_pause.png", kConsoleIcon, kConsoleIcon, paintPauseIcon},
    {"gfx/debug/console_play.png", kConsoleIcon, kConsoleIcon, paintPlayIcon},
    {"gfx/debug/console_step.png", kConsoleIcon, kConsoleIcon, paintStepIcon},
    {"gfx/preloader/brimlet.png", kPreloaderWidth, kPreloaderHeight, paintPreloader},
    {"gfx/Background.png", kBackgroundTile, kBackgroundTile, paintBackground},
    {"gfx/Cursor.png", 15, 16, paintCursor},
    {"gfx/Doom.png", 100, 8, paintDoom},
};

struct SoundAsset {
    const char* id;
    AudioBuffer (*render)();
};

const SoundAsset kSounds[] = {
    {"sfx/dead.wav", renderLoss},
    {"sfx/Trance.wav", renderMusic},
};

constexpr const char* kFontId = "font/04B_03__.ttf";
constexpr const char* kLicenceId = "font/LICENSE-Misaki.txt";

}  // namespace

std::vector<std::string> assetIds() {
    std::vector<std::string> ids;
    for (const ImageAsset& image : kImages) ids.emplace_back(image.id);
    for (const SoundAsset& sound : kSounds) ids.emplace_back(sound.id);
    ids.emplace_back(kFontId);
    ids.emplace_back(kLicenceId);
    return ids;
}

void generateAssets(const std::filesystem::path& root, const FontSource& font) {
    const AssetWriter writer(root);
    // The font goes first: a missing font package is the likeliest failure on a new machine.
    writer.copy(font.font, kFontId);
    writer.copy(font.licence, kLicenceId);
    for (const ImageAsset& image : kImages) {
        Surface surface(image.width, image.height);
        image.paint(surface);
        writer.write(image.id, surface.png());
    }
    for (const SoundAsset& sound : kSounds) writer.write(sound.id, encodeWav(sound.render()));
}

}  // namespace assetgen
