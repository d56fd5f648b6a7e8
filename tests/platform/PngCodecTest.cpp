// PNG files whose chunks announce more than they hold, the shape of the "huge chunk" files that
// made the decoder allocate a gigabyte for a 57-byte file.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "nme/display/BitmapData.h"
#include "nme/render/PngCodec.h"

using nme::display::BitmapData;
using nme::render::PngCodec;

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
        expected += "corrupt PNG data (a " + c.type + " chunk announces " + std::to_string(c.length) + " bytes, " +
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
