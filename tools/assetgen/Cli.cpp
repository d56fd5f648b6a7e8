/*
 * Parses the arguments by hand, skipping the program name. --font and --font-licence each take the
 * next argument, and the first argument without a leading dash becomes the output folder. Anything
 * else, including a second folder or a flag with no value, prints usage and returns 2. Errors from
 * generation are caught, printed to err, and return 1.
 */
#include "Cli.h"

#include "AssetGenerator.h"

#include <exception>
#include <string_view>

namespace assetgen {

namespace {

constexpr const char* kDefaultFont = "/usr/share/fonts/truetype/misaki/misaki_gothic_2nd.ttf";
constexpr const char* kDefaultLicence = "/usr/share/doc/fonts-misaki/copyright";

int usage(std::ostream& err) {
    err << "usage: assetgen OUTPUT_DIR [--font FILE] [--font-licence FILE]\n";
    return 2;
}

}  // namespace

int runCommandLine(std::span<const char* const> args, std::ostream& out, std::ostream& err) {
    std::filesystem::path root;
    FontSource font{kDefaultFont, kDefaultLicence};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if ((arg == "--font" || arg == "--font-licence") && i + 1 < args.size()) {
            (arg == "--font" ? font.font : font.licence) = args[++i];
        } else if (!arg.starts_with("-") && root.empty()) {
            root = arg;
        } else {
            return usage(err);
        }
    }
    if (root.empty()) return usage(err);

    try {
        generateAssets(root, font);
    } catch (const std::exception& e) {
        err << "assetgen: " << e.what() << "\n";
        return 1;
    }
    // The count comes from assetIds, not from counting the files written.
    out << "assetgen: wrote " << assetIds().size() << " files to " << root.string() << "\n";
    return 0;
}

}  // namespace assetgen
