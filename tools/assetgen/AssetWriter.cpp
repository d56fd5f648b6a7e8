/*
 * Implements AssetWriter with C stdio and std::filesystem. write first checks the id and creates
 * folders through prepare. It writes the bytes to the target name plus ".part", flushes and closes
 * that file, then renames it over the target. copy reads a whole source file into memory and hands
 * it to write. Every failure becomes an AssetError that carries the path and the system message.
 */
#include "AssetWriter.h"

#include "AssetError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <vector>

namespace assetgen {

namespace fs = std::filesystem;

namespace {

// Built by appending: GCC 12 at -O3 warns falsely on a literal put before a temporary string.
std::string quoted(const fs::path& p) { return std::string("'") + p.string() + "'"; }

// Deleter for unique_ptr, so every early throw still closes the stream.
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

AssetWriter::AssetWriter(fs::path root) : _root(std::move(root)) {
    if (_root.empty()) throw AssetError("no output folder given");
}

fs::path AssetWriter::prepare(const std::string& id) const {
    const fs::path rel(id);
    // An empty filename catches ids that end in a separator, such as "gfx/", which would name a
    // folder rather than a file.
    if (id.empty() || rel.is_absolute() || rel.filename().empty())
        throw AssetError("invalid asset id '" + id + "'");
    const fs::path target = _root / rel;
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) throw AssetError("cannot create folder " + quoted(target.parent_path()) + ": " + ec.message());
    return target;
}

void AssetWriter::write(const std::string& id, std::span<const std::uint8_t> bytes) const {
    const fs::path target = prepare(id);
    fs::path temp = target;
    temp += ".part";

    std::FILE* raw = std::fopen(temp.c_str(), "wb");
    if (!raw) throw AssetError("cannot write " + quoted(temp) + ": " + std::strerror(errno));
    std::unique_ptr<std::FILE, FileCloser> file(raw);

    // Drops the stream before removing the ".part" file, so no partial file is left behind. The
    // caller reads errno while evaluating the arguments, before the close and remove can change
    // it.
    const auto fail = [&](const std::string& what, int err) {
        file.reset();
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw AssetError(what + " " + quoted(temp) + ": " + std::strerror(err));
    };
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) != bytes.size())
        fail("cannot write", errno);
    if (std::fflush(file.get()) != 0) fail("cannot write", errno);
    // release hands the stream to fclose directly, so the deleter does not close it a second time
    // and a close error is still reported.
    if (std::fclose(file.release()) != 0) fail("cannot close", errno);

    std::error_code ec;
    fs::rename(temp, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temp, ignored);
        throw AssetError("cannot rename " + quoted(temp) + " to " + quoted(target) + ": " + ec.message());
    }
}

void AssetWriter::copy(const fs::path& source, const std::string& id) const {
    std::FILE* raw = std::fopen(source.c_str(), "rb");
    if (!raw) throw AssetError("cannot read " + quoted(source) + ": " + std::strerror(errno));
    std::unique_ptr<std::FILE, FileCloser> file(raw);

    std::vector<std::uint8_t> bytes;
    // Reads in 64 KiB chunks until a short read, which means end of file or an error; ferror below
    // tells the two apart.
    std::uint8_t chunk[65536];
    for (;;) {
        const std::size_t n = std::fread(chunk, 1, sizeof chunk, file.get());
        bytes.insert(bytes.end(), chunk, chunk + n);
        if (n < sizeof chunk) break;
    }
    if (std::ferror(file.get())) throw AssetError("cannot read " + quoted(source) + ": " + std::strerror(errno));
    if (bytes.empty()) throw AssetError("source file " + quoted(source) + " is empty");
    write(id, bytes);
}

}  // namespace assetgen
