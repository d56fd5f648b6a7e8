// Where the program and its libraries lie: found from code, links resolved, for the data each
// finds beside itself.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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

}  // namespace
