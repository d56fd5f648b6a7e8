/*
 * Helpers shared by the asset tests: the location of the built tree, reading a whole file as
 * bytes, and a temporary folder that lives as long as its object.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

namespace assetgen::test {

// The tree built by the assets target.
inline std::filesystem::path builtAssets() {
    const char* dir = std::getenv("QUORVEX_ASSETS");
    // An empty path means the variable is unset; the tests assert on that first.
    return dir ? std::filesystem::path(dir) : std::filesystem::path();
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    // An unopenable file yields an empty vector, because the stream iterator starts equal to end.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A fresh folder under the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        // The process id plus a per-process counter keeps names distinct. remove_all clears any
        // leftover folder with the same name first.
        static int counter = 0;
        _path = std::filesystem::temp_directory_path() /
                ("assetgen-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(_path);
        std::filesystem::create_directories(_path);
    }
    ~TempDir() {
        std::error_code ignored;
        // Uses the error_code overload, so a failed removal does not throw from the destructor.
        std::filesystem::remove_all(_path, ignored);
    }
    // Copying is disabled, so only one object ever removes the folder.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return _path; }

private:
    std::filesystem::path _path;
};

}  // namespace assetgen::test
