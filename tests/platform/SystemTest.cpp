// Where the program and its libraries lie: found from code, links resolved, for the data each
// finds beside itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

#include "../ChildProcess.h"
#include "nme/Lib.h"
#include "nme/system/System.h"

namespace {

namespace fs = std::filesystem;
using nme::system::System;

int inTheProgram() { return 1; }

TEST(SystemFolderOf, TheProgramAndALibraryEachByTheirOwnFile) {
    const fs::path program = fs::canonical("/proc/self/exe").parent_path();
    EXPECT_EQ(System::folderOf(), program);
    // Code of the program itself is the program's folder too, though the loader names it otherwise.
    EXPECT_EQ(System::folderOf(reinterpret_cast<const void*>(&inTheProgram)), program);
    // The platform's library lies in its own build folder, not beside this program.
    const fs::path library = System::folderOf(reinterpret_cast<const void*>(&nme::Lib::getTimer));
    ASSERT_FALSE(library.empty());
    EXPECT_TRUE(library.is_absolute());
    EXPECT_NE(library, program);
    bool holdsTheLibrary = false;
    for (const auto& entry : fs::directory_iterator(library))
        holdsTheLibrary = holdsTheLibrary || entry.path().filename().string().rfind("libnme.so", 0) == 0;
    EXPECT_TRUE(holdsTheLibrary) << library;
}

TEST(SystemFolderOf, AnAddressOfNoFileIsNoFolder) {
    int onTheStack = 0;
    EXPECT_TRUE(System::folderOf(&onTheStack).empty());
}

// Memory in use grows with what is touched, and a forked child reads its own, not its parent's
// (the file it reads is kept open between calls).
TEST(SystemTotalMemory, FollowsTheProcessThatAsks) {
    constexpr std::size_t kBlock = std::size_t(32) << 20;
    auto grownBy = [] {
        const double before = System::totalMemory();
        const std::unique_ptr<char[]> block(new char[kBlock]);
        for (std::size_t i = 0; i < kBlock; i += 4096) static_cast<volatile char*>(block.get())[i] = 1;
        return System::totalMemory() - before;
    };
    EXPECT_GE(grownBy(), 0.8 * double(kBlock));
    const auto child = testsupport::runInChild([&] { return grownBy() >= 0.8 * double(kBlock) ? 0 : 1; });
    EXPECT_EQ(child.exitCode(), 0) << child.out;
    EXPECT_GE(grownBy(), 0.8 * double(kBlock));
}

}  // namespace
