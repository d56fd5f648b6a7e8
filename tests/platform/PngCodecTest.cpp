// PNG files whose chunks announce more than they hold (the shape of the "huge chunk" files that
// made the decoder allocate a gigabyte for a 57-byte file), corrupt ones, and one at the pixel cap.

#include <gtest/gtest.h>
#include <png.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "nme/display/BitmapData.h"
#include "nme/codec/PngCodec.h"

using nme::display::BitmapData;
using nme::codec::PngCodec;

namespace {

// The signature and the IHDR chunk of a 1 x 1 grey image, checksum included.
const std::string kHeader("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x01\0\0\0\x01\x08\0\0\0\0\x3a\x7e\x9b\x55", 33);

std::string bigEndian(std::uint32_t v) {
    return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

std::filesystem::path tempPath(const std::string& name) {
    return std::filesystem::temp_directory_path() / ("nme_png_test_" + std::to_string(::getpid()) + "_" + name);
}

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<std::uint8_t> savedPng(const rt::Ref<BitmapData>& bitmap) {
    const auto file = tempPath("saved.png");
    if (!bitmap->savePNG(file.string())) return {};
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    return bytes;
}

// Offset of the first chunk of that type, or 0.
std::size_t chunkAt(const std::vector<std::uint8_t>& png, const char* type) {
    for (std::size_t at = 8; at + 8 <= png.size();) {
        if (std::equal(type, type + 4, png.begin() + long(at) + 4)) return at;
        const std::size_t length = std::size_t(png[at]) << 24 | std::size_t(png[at + 1]) << 16 |
                                   std::size_t(png[at + 2]) << 8 | png[at + 3];
        at += 12 + length;
    }
    return 0;
}

void appendTo(png_structp png, png_bytep data, std::size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A black 8-bit grey image, encoded fast: it compresses to next to nothing.
std::vector<std::uint8_t> greyPng(int w, int h) {
    std::vector<std::uint8_t> out;
    // No jump is set: an error aborts the test program.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendTo, nullptr);
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<png_byte> row(std::size_t(w), 0);
    for (int y = 0; y < h; ++y) png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// The process's peak resident memory in KiB, from /proc.
long peakKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

}  // namespace

TEST(PngCodec, AChunkThatAnnouncesMoreThanTheFileHoldsIsRefusedBeforeDecoding) {
    // 57 bytes each: the header, then a chunk that announces about 1 GB of which 16 bytes follow;
    // the same files are in the PNG fuzz target's corpus. The last one's length is not a PNG length.
    struct Case {
        std::uint32_t length;
        std::string type, body;
    };
    const std::vector<Case> cases = {
        {0x3FFFFFF0, "tEXt", std::string("Comment\0hostile!", 16)},
        {0x3FFFFFF0, "zTXt", std::string("Comment\0\0\x78\x9c\x03\0\0\0\0", 16)},
        {0x3FFFFFF0, "iTXt", std::string("Comment\0\0\0en\0\0hi", 16)},
        {0x3FFFFFF0, "sPLT", std::string("palette\0\x08\xff\0\0\xff\0\x01\0", 16)},
        {0x3FFFFFF0, "pCAL", std::string("cal\0\0\0\0\0\0\0\x03\xe8\0\x02m\0", 16)},
        {0x3FFFFFF0, "sCAL", std::string("\x01" "1.5\0" "2.250000000", 16)},
        {0xFFFFFFF0, "tEXt", std::string("Comment\0hostile!", 16)},
    };
    std::string expected;
    for (const auto& c : cases) {
        const std::string article = c.type[0] == 'i' ? "an " : "a ";
        expected += "corrupt PNG data (" + article + c.type + " chunk announces " + std::to_string(c.length) + " bytes, " +
                    (c.length > 0x7FFFFFFF ? "more than a PNG chunk may hold)" : "where the file holds 16)") + "\n";
    }
    const auto file = tempPath("huge-chunk.png");

    // Refusing them must not cost what they announce: 16 MiB of room is plenty.
    const auto outcome = testsupport::runMemoryCapped(16 << 20, [&] {
        std::string out;
        for (const auto& c : cases) {
            const auto bytes = bytesOf(kHeader + bigEndian(c.length) + c.type + c.body);
            if (bytes.size() != 57) return std::string("a case is not 57 bytes long");
            std::string error, fileError;
            if (PngCodec::read(bytes.data(), bytes.size(), error)) return "a " + c.type + " file decoded";
            std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), 57);
            if (PngCodec::readFile(file.string(), fileError)) return "a " + c.type + " file decoded from disk";
            if (fileError != error) return "from disk: " + fileError;
            out += error + "\n";
        }
        return out;
    });
    std::filesystem::remove(file);
    ASSERT_TRUE(outcome.exited) << "the child died of signal " << outcome.status;
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.out, expected);
}

TEST(PngCodec, WhatFollowsTheEndChunkIsNotRead) {
    auto bitmap = rt::make<BitmapData>(3, 2, true, int(0xFF336699));
    const auto file = tempPath("tail.png");
    ASSERT_TRUE(bitmap->savePNG(file.string()));
    std::ifstream in(file, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::filesystem::remove(file);
    ASSERT_GT(bytes.size(), 45u);
    // After IEND, what looks like a chunk announcing 4 GB: the file is whole without it.
    for (char c : bigEndian(0xFFFFFFFF) + "junk") bytes.push_back(std::uint8_t(c));
    std::string error;
    auto decoded = PngCodec::read(bytes.data(), bytes.size(), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(std::uint32_t(decoded->getPixel32(2, 1)), 0xFF336699u);
}

TEST(PngCodec, ACorruptFileSaysWhatIsWrong) {
    const auto good = savedPng(rt::make<BitmapData>(3, 2, true, int(0xFF336699)));
    const std::size_t idat = chunkAt(good, "IDAT"), iend = chunkAt(good, "IEND");
    ASSERT_TRUE(idat && iend && idat < iend) << "the saved image has its chunks";
    std::string error;
    auto decoded = PngCodec::read(good.data(), good.size(), error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(std::uint32_t(decoded->getPixel32(2, 1)), 0xFF336699u);

    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        const char* error;
    };
    auto changed = [&](std::size_t at, std::uint8_t xorWith) {
        auto b = good;
        b[at] ^= xorWith;
        return b;
    };
    auto cut = [&](std::size_t size) { return std::vector<std::uint8_t>(good.begin(), good.begin() + long(size)); };
    auto announcing = [&](const char* type) {
        auto b = cut(idat);
        for (int c : {0x10, 0, 0, 0}) b.push_back(std::uint8_t(c));
        b.insert(b.end(), type, type + 4);
        return b;
    };
    const std::vector<Case> cases = {
        {"a changed IHDR checksum", changed(29, 1), "corrupt PNG data (IHDR: CRC error)"},
        {"a changed IDAT checksum", changed(iend - 1, 1), "corrupt PNG data (IDAT: CRC error)"},
        {"no IEND", cut(iend), "corrupt PNG data (the data ends before the image does)"},
        {"an IDAT announcing more than the file holds", announcing("IDAT"),
         "corrupt PNG data (an IDAT chunk announces 268435456 bytes, where the file holds 0)"},
        {"an oFFs announcing more than the file holds", announcing("oFFs"),
         "corrupt PNG data (an oFFs chunk announces 268435456 bytes, where the file holds 0)"},
        {"a zTXt announcing more than the file holds", announcing("zTXt"),
         "corrupt PNG data (a zTXt chunk announces 268435456 bytes, where the file holds 0)"},
    };
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(PngCodec::read(c.bytes.data(), c.bytes.size(), why)) << c.what;
        EXPECT_EQ(why, c.error) << c.what;
    }
}

TEST(PngCodec, AnImageAtThePixelCapTakesOnlyItsBitmapsMemory) {
    // 8192 x 8192 pixels, the cap: a 256 MiB bitmap, from a file of a few hundred KB.
    const int side = 8192;
    ASSERT_EQ(std::int64_t(side) * side, BitmapData::MAX_PIXELS);
    const auto bytes = greyPng(side, side);
    ASSERT_FALSE(bytes.empty());
    const std::size_t bitmapBytes = std::size_t(BitmapData::MAX_PIXELS) * 4;

    // Capped at the bitmap and a quarter more; the peak is measured from where the child stood.
    const auto outcome = testsupport::runMemoryCapped(bitmapBytes + bitmapBytes / 4, [&] {
        std::ofstream("/proc/self/clear_refs") << "5";  // resets the peak to what is resident now
        const long before = peakKiB();
        std::string error;
        auto bitmap = PngCodec::read(bytes.data(), bytes.size(), error);
        if (!bitmap) return "not decoded: " + error;
        if (bitmap->getPixel32(side - 1, side - 1) != int(0xFF000000)) return std::string("wrong pixels");
        return std::to_string((peakKiB() - before) / 1024);
    });
    ASSERT_TRUE(outcome.exited) << "the child died of signal " << outcome.status;
    ASSERT_EQ(outcome.status, 0);
    const long grewMiB = std::strtol(outcome.out.c_str(), nullptr, 10);
    ASSERT_GT(grewMiB, 0) << outcome.out;
    EXPECT_LT(std::size_t(grewMiB), (bitmapBytes + bitmapBytes / 4) >> 20) << "MiB over the decode";
}
