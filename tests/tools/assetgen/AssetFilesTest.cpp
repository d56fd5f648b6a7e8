// Checks the files that the assets target built, as the game will load them.
#include "assetgen/AssetTestSupport.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

namespace assetgen::test {
namespace {

// Each test starts from the tree named by QUORVEX_ASSETS; file() resolves an asset id inside it.
class AssetFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // An assertion in SetUp stops the test before its body runs.
        ASSERT_FALSE(builtAssets().empty()) << "QUORVEX_ASSETS is not set";
        ASSERT_TRUE(std::filesystem::is_directory(builtAssets())) << builtAssets();
    }
    static std::filesystem::path file(const std::string& id) { return builtAssets() / id; }
};

// Owns a cairo image surface decoded from a PNG. On failure cairo gives a surface in an error
// state, which ok() reports.
struct Png {
    explicit Png(const std::filesystem::path& path)
        : surface(cairo_image_surface_create_from_png(path.c_str())) {}
    ~Png() { cairo_surface_destroy(surface); }
    bool ok() const { return cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
    // Precondition: x and y lie inside the image. Rows are addressed by stride, because a row may
    // be wider than width times 4. The top byte of each 32-bit pixel is its alpha, from 0 to 255.
    unsigned alpha(int x, int y) const {
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x] >> 24;
    }
    cairo_surface_t* surface;
};

TEST_F(AssetFilesTest, ImagesDecodeAtTheSizesTheGameUses) {
    struct Case {
        const char* id;
        int width, height;
    };
    const Case cases[] = {
        {"gfx/Background.png", 128, 128},        {"gfx/Cursor.png", 15, 16},
        {"gfx/Doom.png", 100, 8},                {"gfx/preloader/brimlet.png", 96, 32},
        {"gfx/debug/console_logo.png", 144, 48}, {"gfx/debug/console_debug.png", 16, 16},
        {"gfx/debug/console_output.png", 16, 16}, {"gfx/debug/console_pause.png", 16, 16},
        {"gfx/debug/console_play.png", 16, 16},  {"gfx/debug/console_step.png", 16, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Png png(file(c.id));
        ASSERT_TRUE(png.ok()) << cairo_status_to_string(cairo_surface_status(png.surface));
        EXPECT_EQ(png.width(), c.width);
        EXPECT_EQ(png.height(), c.height);
    }
}

// The bar is tested as a full 100 x 8 box, the ship only by its own shape.
TEST_F(AssetFilesTest, BarIsSolidAndCursorHasATransparentSurround) {
    // Every pixel of the 100 x 8 bar must be fully opaque.
    const Png doom(file("gfx/Doom.png"));
    ASSERT_TRUE(doom.ok());
    for (int y = 0; y < doom.height(); ++y)
        for (int x = 0; x < doom.width(); ++x) ASSERT_EQ(doom.alpha(x, y), 255u) << x << "," << y;

    const Png cursor(file("gfx/Cursor.png"));
    ASSERT_TRUE(cursor.ok());
    // The two top corners of the 15-wide cursor are clear, and a pixel near its middle is opaque.
    EXPECT_EQ(cursor.alpha(0, 0), 0u);
    EXPECT_EQ(cursor.alpha(14, 0), 0u);
    EXPECT_EQ(cursor.alpha(7, 8), 255u);
}

// Filled from the fmt and data chunks. samples holds the channels interleaved, so frames() divides
// by channels and returns 0 when there are none.
struct Wav {
    std::uint16_t format = 0, channels = 0, bits = 0, blockAlign = 0;
    std::uint32_t rate = 0, byteRate = 0, riffSize = 0;
    std::vector<std::int16_t> samples;
    std::size_t fileSize = 0;
    bool hasData = false;

    std::size_t frames() const { return channels ? samples.size() / channels : 0; }
};

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // Little-endian: the highest byte is read first and shifted down. For example, bytes 44 AC 00
    // 00 give 0xAC44 = 44100. at() throws std::out_of_range past the end.
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b.at(at + i);
    return v;
}

std::uint16_t le16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(le(b, at, 2));
}

// Walks the chunks, as a player would, instead of assuming a fixed header length.
Wav readWav(const std::filesystem::path& path) {
    const std::vector<std::uint8_t> b = readFile(path);
    Wav wav;
    wav.fileSize = b.size();
    // A missing or non-WAVE file returns the default, with hasData false, which the tests assert
    // on.
    if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
        std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
        return wav;
    wav.riffSize = le(b, 4, 4);
    // at + 8 <= size keeps the tag and size fields of each chunk readable.
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::string tag(b.begin() + at, b.begin() + at + 4);
        const std::uint32_t size = le(b, at + 4, 4);
        const std::size_t body = at + 8;
        // A chunk longer than the file ends the walk, keeping whatever was read before it.
        if (body + size > b.size()) break;
        if (tag == "fmt ") {
            wav.format = le16(b, body);
            wav.channels = le16(b, body + 2);
            wav.rate = le(b, body + 4, 4);
            wav.byteRate = le(b, body + 8, 4);
            wav.blockAlign = le16(b, body + 12);
            wav.bits = le16(b, body + 14);
        } else if (tag == "data") {
            wav.hasData = true;
            // Reads 16-bit pairs regardless of the bits field, which the test checks separately.
            // An odd trailing byte is ignored.
            for (std::size_t i = 0; i + 1 < size; i += 2)
                wav.samples.push_back(static_cast<std::int16_t>(le16(b, body + i)));
        }
        // Chunks are padded to an even length; for example, a 5-byte body puts the next chunk at
        // body + 6.
        at = body + size + (size & 1);
    }
    return wav;
}

int peakOf(const std::vector<std::int16_t>& samples) {
    int peak = 0;
    // The sample is widened to int before abs, so -32768 becomes 32768 without overflow.
    for (std::int16_t s : samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
    return peak;
}

TEST_F(AssetFilesTest, SoundsAreStereo16BitPcmOfExactLengthAndHeadroom) {
    struct Case {
        const char* id;
        std::size_t frames;
    };
    // 705600 frames is 16 s at 44100 Hz, and 35280 frames is 0.8 s.
    const Case cases[] = {{"sfx/Trance.wav", 705600}, {"sfx/dead.wav", 35280}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const Wav wav = readWav(file(c.id));
        ASSERT_TRUE(wav.hasData);
        EXPECT_EQ(wav.format, 1);
        EXPECT_EQ(wav.channels, 2);
        EXPECT_EQ(wav.rate, 44100u);
        EXPECT_EQ(wav.bits, 16);
        // 2 channels times 2 bytes gives 4 bytes per frame, so the byte rate is 176400.
        EXPECT_EQ(wav.blockAlign, 4);
        EXPECT_EQ(wav.byteRate, 44100u * 4);
        // The RIFF size counts every byte after the 8-byte RIFF header.
        EXPECT_EQ(wav.riffSize, wav.fileSize - 8);
        EXPECT_EQ(wav.frames(), c.frames);
        // Loud enough to hear, and about 3 dB below full scale: no clipping.
        const int peak = peakOf(wav.samples);
        // The peak must lie between 16383 and 24575.
        EXPECT_GT(peak, 32767 / 2);
        EXPECT_LT(peak, 32767 * 3 / 4);
    }
}

// The music is restarted every 16 s: it must begin and end at silence so the join never clicks,
// whether the restart is exact or a little late.
TEST_F(AssetFilesTest, MusicLoopStartsAndEndsAtZero) {
    const Wav wav = readWav(file("sfx/Trance.wav"));
    // Also ensures there are enough samples for the indexing below.
    ASSERT_EQ(wav.frames(), 705600u);
    const std::size_t n = wav.samples.size();
    for (int c = 0; c < 2; ++c) {
        // Samples 0 and 1 are the first frame's two channels; n - 2 and n - 1 are the last
        // frame's.
        EXPECT_EQ(wav.samples[c], 0);
        EXPECT_EQ(wav.samples[n - 2 + c], 0);
    }
    // The edges ramp: no large step in the first and last few milliseconds.
    for (std::size_t i = 2; i < 2 * 44; ++i) {
        // Each sample is compared with the same channel one frame earlier (i - 2) across the first
        // 44 frames; the mirrored expression checks the last 44 frames.
        EXPECT_LT(std::abs(wav.samples[i] - wav.samples[i - 2]), 1200) << "frame " << i / 2;
        EXPECT_LT(std::abs(wav.samples[n - 1 - i] - wav.samples[n + 1 - i]), 1200) << "frame from end " << i / 2;
    }
    // The beat is there: a kick opens the loop.
    const std::vector<std::int16_t> firstBeat(wav.samples.begin(), wav.samples.begin() + 2 * 4410);
    EXPECT_GT(peakOf(firstBeat), 32767 / 4);
}

TEST_F(AssetFilesTest, FontAndLicenceAreCopiedUnchanged) {
    const auto font = readFile(file("font/04B_03__.ttf"));
    ASSERT_FALSE(font.empty());
    // The font and licence must be byte-for-byte equal to their source files.
    EXPECT_EQ(font, readFile(QUORVEX_FONT_FILE));
    EXPECT_EQ(readFile(file("font/LICENSE-Misaki.txt")), readFile(QUORVEX_FONT_LICENCE));
}

}  // namespace
}  // namespace assetgen::test
