/*
 * Lists every generated asset and drives its creation. Two tables pair each image id with a size
 * and a paint function, and each sound id with a render function. generateAssets copies the font
 * and its licence, then paints each image onto a fresh Surface and stores it as PNG, then renders
 * each sound and stores it as WAV, all through one AssetWriter. assetIds reads the same tables
 * plus the two font ids, so it lists exactly what generateAssets writes.
 */
#include "AssetGenerator.h"

#include "AssetWriter.h"
#include "ConsoleArt.h"
#include "GameArt.h"
#include "Music.h"
#include "WavFile.h"

#include <functional>

#include "com/brimlet/EngineDataIds.h"

namespace assetgen {

namespace {

namespace engine = com::brimlet::enginedata;

// One image: the id it is written under, the size of the blank Surface it is painted on, and the
// function that paints it.
struct ImageAsset {
    const char* id;
    int width;
    int height;
    void (*paint)(Surface&);
};

const ImageAsset kImages[] = {
    {engine::CONSOLE_DEBUG, kConsoleIcon, kConsoleIcon, paintDebugIcon},
    {engine::CONSOLE_LOGO, kConsoleLogoWidth, kConsoleLogoHeight, paintConsoleLogo},
    {engine::CONSOLE_OUTPUT, kConsoleIcon, kConsoleIcon, paintOutputIcon},
    {engine::CONSOLE_PAUSE, kConsoleIcon, kConsoleIcon, paintPauseIcon},
    {engine::CONSOLE_PLAY, kConsoleIcon, kConsoleIcon, paintPlayIcon},
    {engine::CONSOLE_STEP, kConsoleIcon, kConsoleIcon, paintStepIcon},
    {"gfx/preloader/brimlet.png", kPreloaderWidth, kPreloaderHeight, paintPreloader},
    {"gfx/Background.png", kBackgroundTile, kBackgroundTile, paintBackground},
    {"gfx/Cursor.png", 15, 16, paintCursor},
    {"gfx/Doom.png", 100, 8, paintDoom},
};

// One sound: its id and a function that returns the finished buffer, which generateAssets encodes
// as WAV.
struct SoundAsset {
    const char* id;
    AudioBuffer (*render)();
};

const SoundAsset kSounds[] = {
    {"sfx/dead.wav", renderLoss},
    {"sfx/Trance.wav", renderMusic},
};

constexpr const char* kFontId = engine::FONT;
constexpr const char* kLicenceId = "font/LICENSE-Misaki.txt";

}  // namespace

// The command line reports the length of this list as the number of files written. The order
// differs from generateAssets, which writes the font files first.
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
