#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace assetgen {

// Writes files below one asset root, by asset id ("gfx/Doom.png"). Each file is written under a
// temporary name and then renamed into place, so nobody ever reads half a file. Any failure
// raises AssetError and leaves no temporary file behind.
class AssetWriter {
public:
    explicit AssetWriter(std::filesystem::path root);

    const std::filesystem::path& root() const { return _root; }

    void write(const std::string& id, std::span<const std::uint8_t> bytes) const;
    void copy(const std::filesystem::path& source, const std::string& id) const;

private:
    std::filesystem::path prepare(const std::string& id) const;

    std::filesystem::path _root;
};

}  // namespace assetgen
