/*
 * Runs the asset generator into temporary folders and checks three things. A fresh run must
 * reproduce the built tree exactly, file for file and byte for byte. The command-line entry must
 * return status 1 with the failing path, or 2 with usage text, on stderr. A blocked write must
 * raise AssetError and leave no .part file behind. filesBelow turns a tree into relative names
 * that can be compared with assetIds().
 */
#include "assetgen/AssetTestSupport.h"

#include "AssetError.h"
#include "AssetGenerator.h"
#include "Cli.h"

#include <set>
#include <sstream>

namespace assetgen::test {
namespace {

const FontSource kFont{QUORVEX_FONT_FILE, QUORVEX_FONT_LICENCE};

// Directories are skipped and paths use forward slashes relative to root, so the result compares
// directly with asset ids.
std::set<std::string> filesBelow(const std::filesystem::path& root) {
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (!entry.is_directory()) files.insert(entry.path().lexically_relative(root).generic_string());
    return files;
}

// Same sources, same bytes: the build is reproducible, and a fresh run matches what the build made.
TEST(AssetGeneratorTest, FreshRunWritesExactlyTheBuiltTree) {
    ASSERT_FALSE(builtAssets().empty()) << "QUORVEX_ASSETS is not set";
    TempDir out;
    generateAssets(out.path() / "assets", kFont);

    const std::vector<std::string> ids = assetIds();
    // Set equality: no file may be missing or extra.
    EXPECT_EQ(filesBelow(out.path() / "assets"), std::set<std::string>(ids.begin(), ids.end()));
    for (const std::string& id : ids) {
        SCOPED_TRACE(id);
        const auto fresh = readFile(out.path() / "assets" / id);
        EXPECT_FALSE(fresh.empty());
        EXPECT_TRUE(fresh == readFile(builtAssets() / id));
    }
}

TEST(AssetGeneratorTest, CommandLineReportsFailuresWithTheirPathAndStatus) {
    TempDir tmp;
    const std::string out = (tmp.path() / "assets").string();
    const std::string missingFont = (tmp.path() / "missing.ttf").string();
    struct Case {
        std::vector<const char*> args;
        int status;
        std::string message;
    };
    // /dev/null is a file, so nothing can be created beneath it. Status 1 marks a failed run and 2
    // a usage error; each case needs its message somewhere on stderr.
    const Case cases[] = {
        {{"assetgen", "/dev/null/assets"}, 1, "/dev/null/assets"},
        {{"assetgen", out.c_str(), "--font", missingFont.c_str()}, 1, missingFont},
        {{"assetgen", out.c_str(), "--font-licence", missingFont.c_str()}, 1, missingFont},
        {{"assetgen"}, 2, "usage"},
        {{"assetgen", out.c_str(), "--font"}, 2, "usage"},
        {{"assetgen", out.c_str(), "--colour"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        std::ostringstream stdout_, stderr_;
        EXPECT_EQ(runCommandLine(c.args, stdout_, stderr_), c.status);
        EXPECT_NE(stderr_.str().find(c.message), std::string::npos) << stderr_.str();
    }
}

// A file that cannot be put in place is reported and its temporary copy removed.
TEST(AssetGeneratorTest, FailedWriteLeavesNoPartialFile) {
    TempDir out;
    // A directory sitting where Doom.png must go makes putting that file in place fail.
    std::filesystem::create_directories(out.path() / "gfx" / "Doom.png" / "occupied");
    try {
        generateAssets(out.path(), kFont);
        FAIL() << "expected an AssetError";
    } catch (const AssetError& e) {
        EXPECT_NE(std::string(e.what()).find("Doom.png"), std::string::npos) << e.what();
    }
    // No leftover name may contain ".part".
    for (const std::string& file : filesBelow(out.path()))
        EXPECT_EQ(file.find(".part"), std::string::npos) << file;
}

}  // namespace
}  // namespace assetgen::test
