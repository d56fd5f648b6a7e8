#pragma once

#include <stdexcept>
#include <string>

namespace assetgen {

// Raised when an asset cannot be made or written; the text names the file and the cause.
class AssetError : public std::runtime_error {
public:
    explicit AssetError(const std::string& what) : std::runtime_error(what) {}
};

}  // namespace assetgen
