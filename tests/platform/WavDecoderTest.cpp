// WAV files of every encoding the decoder takes, written byte by byte, and the files it must
// refuse from their header alone.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>

#include "nme/codec/WavDecoder.h"

using nme::media::PcmData;
using nme::codec::WavDecoder;

namespace {

// Appends little-endian values and returns `*this` so calls chain. For example, `u16(0x1234)`
// appends 0x34 then 0x12, and `u32` writes its low half before its high half.
struct Bytes : std::vector<std::uint8_t> {
    Bytes& u8(std::uint8_t v) {
        push_back(v);
        return *this;
    }
    Bytes& u16(std::uint16_t v) { return u8(std::uint8_t(v)).u8(std::uint8_t(v >> 8)); }
    Bytes& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
    Bytes& text(const char* s) {
        // Copies the characters without the terminator, so "RIFF" adds four bytes.
        insert(end(), s, s + std::strlen(s));
        return *this;
    }
    Bytes& append(const std::vector<std::uint8_t>& b) {
        insert(end(), b.begin(), b.end());
        return *this;
    }
    Bytes& repeat(std::size_t n, std::uint8_t v) {
        insert(end(), n, v);
        return *this;
    }
};

constexpr std::uint16_t PCM = 1, MS_ADPCM = 2, FLOAT = 3, ALAW = 6, MULAW = 7, IMA_ADPCM = 0x11, EXTENSIBLE = 0xFFFE;

// The common 16 bytes of a format chunk's body.
Bytes format(std::uint16_t tag, int channels, int rate, int bits, int blockAlign) {
    Bytes f;
    // The fields go in the order tag, channels, rate, byte rate, block align, bits. The byte rate
    // is rate × blockAlign, e.g. 8000 × 4 = 32000 for 16-bit stereo.
    f.u16(tag).u16(std::uint16_t(channels)).u32(std::uint32_t(rate)).u32(std::uint32_t(rate * blockAlign));
    f.u16(std::uint16_t(blockAlign)).u16(std::uint16_t(bits));
    return f;
}

// A whole file; `dataLength` is what the data chunk's header announces.
Bytes riff(const Bytes& fmt, const std::vector<std::uint8_t>& data, std::optional<std::uint32_t> dataLength = {}) {
    Bytes b;
    // The RIFF size counts everything after its own 8-byte header. With a 16-byte format body and
    // 400 data bytes it is 4 + 8 + 16 + 8 + 400 = 436.
    b.text("RIFF").u32(std::uint32_t(4 + 8 + fmt.size() + 8 + data.size())).text("WAVE");
    b.text("fmt ").u32(std::uint32_t(fmt.size())).append(fmt);
    // The announced length defaults to the real size. Callers pass a larger value to describe a
    // file that ends early.
    b.text("data").u32(dataLength.value_or(std::uint32_t(data.size()))).append(data);
    return b;
}

Bytes pcm(int channels, int bits, int frames, const std::function<void(Bytes&)>& sample) {
    Bytes data;
    for (int i = 0; i < frames * channels; ++i) sample(data);
    // `sample` is called once per channel per frame. The block align is channels × bits / 8, e.g.
    // 2 × 16 / 8 = 4.
    return riff(format(PCM, channels, 8000, bits, channels * bits / 8), data);
}

// Blocks that decode to one constant value: MS ADPCM with the first predictor (the previous
// sample) and nibbles of 0, IMA ADPCM at step index 0, where a nibble of 0 adds nothing.
Bytes msAdpcm(int blocks, std::int16_t value) {
    // A mono block has a 7-byte header that carries two samples, then two 4-bit samples per byte:
    // 2 + 249 × 2 = 500.
    const int blockAlign = 256, samplesPerBlock = 2 + (blockAlign - 7) * 2;
    Bytes fmt = format(MS_ADPCM, 1, 8000, 4, blockAlign);
    // The extension size 32 is 2 for samples per block, 2 for the pair count, and 7 pairs × 4
    // bytes.
    fmt.u16(32).u16(std::uint16_t(samplesPerBlock)).u16(7);
    // Seven coefficient pairs, fourteen values. Predictor 0 picks the first pair, (256, 0).
    for (int c : {256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232}) fmt.u16(std::uint16_t(c));
    Bytes data;
    for (int b = 0; b < blocks; ++b) {
        // The block header is predictor 0, delta 16, then both header samples set to `value`, so
        // each following prediction repeats it.
        data.u8(0).u16(16).u16(std::uint16_t(value)).u16(std::uint16_t(value));
        data.repeat(blockAlign - 7, 0);
    }
    return riff(fmt, data);
}

Bytes imaAdpcm(int blocks, std::int16_t value) {
    // A mono block has a 4-byte header holding one sample, then two samples per byte: 1 + 252 × 2
    // = 505.
    const int blockAlign = 256, samplesPerBlock = 1 + (blockAlign - 4) * 2;
    Bytes fmt = format(IMA_ADPCM, 1, 8000, 4, blockAlign);
    fmt.u16(2).u16(std::uint16_t(samplesPerBlock));
    Bytes data;
    for (int b = 0; b < blocks; ++b) {
        // The block header is the first sample, step index 0, then a reserved byte.
        data.u16(std::uint16_t(value)).u8(0).u8(0);
        data.repeat(blockAlign - 4, 0);
    }
    return riff(fmt, data);
}

Bytes law(std::uint16_t tag, std::uint8_t byte, int frames) {
    // Mono, 8 kHz, one byte per sample, and every byte is the same code.
    return riff(format(tag, 1, 8000, 8, 1), Bytes().repeat(std::size_t(frames), byte));
}

// WAVE_FORMAT_EXTENSIBLE whose sub-format is PCM.
Bytes extensiblePcm16(int channels, int frames, std::int16_t value) {
    Bytes fmt = format(EXTENSIBLE, channels, 8000, 16, channels * 2);
    // The extension size is 22, then 16 valid bits, then a channel mask of 3 for two channels and
    // 4 otherwise. The 16-byte sub-format that follows begins with PCM's tag 1.
    fmt.u16(22).u16(16).u32(channels == 2 ? 3 : 4);
    fmt.u32(1).u16(0).u16(0x10).u8(0x80).u8(0).u8(0).u8(0xAA).u8(0).u8(0x38).u8(0x9B).u8(0x71);
    Bytes data;
    for (int i = 0; i < frames * channels; ++i) data.u16(std::uint16_t(value));
    return riff(fmt, data);
}

struct EncodingCase {
    const char* name;
    Bytes file;
    int channels;                 // after decoding: more than two are mixed down to stereo
    std::size_t frames;
    std::optional<float> sample;  // every decoded sample, when the encoding keeps it exact
};

// Makes gtest print a case by its name rather than as raw bytes.
void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

class Encodings : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, DecodeToTheirSamples) {
    const EncodingCase& c = GetParam();
    std::string error;
    auto pcm = WavDecoder::decode(c.file.data(), c.file.size(), error);
    // On failure `decode` returns an empty result and puts the reason in `error`.
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->rate, 8000);
    EXPECT_EQ(pcm->channels, c.channels);
    EXPECT_EQ(pcm->frames(), c.frames);
    ASSERT_EQ(pcm->samples.size(), c.frames * std::size_t(c.channels));
    for (std::size_t i = 0; i < pcm->samples.size(); ++i) {
        if (c.sample) {
            ASSERT_NEAR(pcm->samples[i], *c.sample, 1e-4) << "sample " << i;
        } else {
            // The mixed-down cases have no exact value to check. Their inputs are all positive, so
            // every output must be finite, above 0.1 and at most 1.
            ASSERT_TRUE(std::isfinite(pcm->samples[i]) && pcm->samples[i] > 0.1f && pcm->samples[i] <= 1) << i;
        }
    }
}

// 8-bit PCM is unsigned with 128 as zero: (192 − 128) / 128 = 0.5.
const Bytes kPcm8 = pcm(1, 8, 100, [](Bytes& b) { b.u8(128 + 64); });
// 16384 / 32768 = 0.5.
const Bytes kPcm16 = pcm(2, 16, 100, [](Bytes& b) { b.u16(16384); });
// The three bytes form 0x400000 = 4194304, and 4194304 / 8388608 = 0.5.
const Bytes kPcm24 = pcm(1, 24, 100, [](Bytes& b) { b.u8(0).u8(0).u8(0x40); });
// Read as signed, 0xC0000000 is −2^30, which gives −0.5.
const Bytes kPcm32 = pcm(2, 32, 100, [](Bytes& b) { b.u32(0xC0000000u); });
const Bytes kFloat = riff(format(FLOAT, 1, 8000, 32, 4), [] {
    Bytes d;
    const float v = -0.25f;
    std::uint32_t u;
    // The float's bits are copied whole, so the file holds exactly −0.25.
    std::memcpy(&u, &v, 4);
    for (int i = 0; i < 100; ++i) d.u32(u);
    return d;
}());
// 8192 / 32768 = 0.25 on each of four channels, and on six channels (160 − 128) / 128 = 0.25.
const Bytes kQuad = pcm(4, 16, 100, [](Bytes& b) { b.u16(8192); });
const Bytes kSixChannels = pcm(6, 8, 100, [](Bytes& b) { b.u8(128 + 32); });

// ADPCM frame counts are blocks × samples per block: 2 × 500 and 2 × 505. The extensible case's
// −8192 decodes to −0.25.
INSTANTIATE_TEST_SUITE_P(
    Wav, Encodings,
    ::testing::Values(EncodingCase{"Pcm8Mono", kPcm8, 1, 100, 0.5f},
                      EncodingCase{"Pcm16Stereo", kPcm16, 2, 100, 0.5f},
                      EncodingCase{"Pcm24Mono", kPcm24, 1, 100, 0.5f},
                      EncodingCase{"Pcm32Stereo", kPcm32, 2, 100, -0.5f},
                      EncodingCase{"Float32", kFloat, 1, 100, -0.25f},
                      // G.711's largest codes: 32256 and 32124 in 16 bits.
                      EncodingCase{"ALaw", law(ALAW, 0xAA, 100), 1, 100, 32256 / 32768.0f},
                      EncodingCase{"MuLaw", law(MULAW, 0x80, 100), 1, 100, 32124 / 32768.0f},
                      EncodingCase{"MsAdpcm", msAdpcm(2, 16384), 1, 2 * 500, 0.5f},
                      EncodingCase{"ImaAdpcm", imaAdpcm(2, 16384), 1, 2 * 505, 0.5f},
                      EncodingCase{"ExtensiblePcm16", extensiblePcm16(2, 100, -8192), 2, 100, -0.25f},
                      EncodingCase{"QuadMixedToStereo", kQuad, 2, 100, std::nullopt},
                      EncodingCase{"SixChannelsMixedToStereo", kSixChannels, 2, 100, std::nullopt}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(WavDecoder, RefusesWhatItCannotDecodeWithAReason) {
    const Bytes good = kPcm16;
    // Overwrites bytes of a copy of the 16-bit stereo file. The offsets are: 16 format size, 20
    // tag, 22 channels, 24 rate, 34 bits, 36 the data chunk's id.
    auto with = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + std::ptrdiff_t(at));
        return b;
    };
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    } cases[] = {
        {"not RIFF", Bytes().text("hello"), "not a RIFF WAVE file"},
        {"format past the end", with(16, {0xFF, 0xFF, 0xFF, 0x7F}), "bad format chunk"},
        {"no data chunk", with(36, {'d', 'a', 't', 'x'}), "no data chunk"},
        {"12-bit PCM", with(34, {12}), "unsupported format"},
        {"16-bit float", with(20, {FLOAT}), "unsupported format"},
        {"another encoding (MP3)", with(20, {0x55, 0}), "unsupported encoding (format tag 0x0055)"},
        {"no channels", with(22, {0}), "unsupported channel count (0)"},
        {"nine channels", with(22, {9}), "unsupported channel count (9)"},
        {"rate 0", with(24, {0, 0, 0, 0}), "unsupported sample rate (0 Hz)"},
        {"rate 1 MHz", with(24, {0x40, 0x42, 0x0F, 0}), "unsupported sample rate (1000000 Hz)"},
        {"ADPCM without samples per block", riff(format(IMA_ADPCM, 1, 8000, 4, 256), Bytes().repeat(256, 0)),
         "unsupported format"},
    };
    // Every case must fail, and its error must contain the expected reason.
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(WavDecoder::decode(c.file.data(), c.file.size(), error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

// A file of many empty chunks and no data is given up on instead of walked to its end.
TEST(WavDecoder, GivesUpOnEndlessChunks) {
    Bytes b;
    b.text("RIFF").u32(0).text("WAVE");
    // 20000 chunks of 8 bytes, each announcing length 0, with a RIFF size of 0. The error must be
    // exactly "too many chunks".
    for (int i = 0; i < 20000; ++i) b.text("junk").u32(0);
    std::string error;
    EXPECT_FALSE(WavDecoder::decode(b.data(), b.size(), error));
    EXPECT_EQ(error, "too many chunks");
}

// Float files hold any value: what the mixer gets is full scale at most, and silence for NaN.
TEST(WavDecoder, FloatSamplesBeyondFullScaleAreClamped) {
    const float given[] = {2.0f, -3.5f, NAN, INFINITY, -INFINITY, 0.5f};
    // 2 and infinity become 1, −3.5 and −infinity become −1, NaN becomes 0, and 0.5 passes
    // unchanged.
    const float expected[] = {1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.5f};
    Bytes data;
    for (float v : given) {
        std::uint32_t u;
        std::memcpy(&u, &v, 4);
        data.u32(u);
    }
    const Bytes file = riff(format(FLOAT, 1, 8000, 32, 4), data);
    std::string error;
    auto pcm = WavDecoder::decode(file.data(), file.size(), error);
    ASSERT_TRUE(pcm) << error;
    ASSERT_EQ(pcm->samples.size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(pcm->samples[i], expected[i]) << "sample " << i;
}

// The largest block SDL asks for while it runs `f`.
std::size_t largestSdlAllocation(const std::function<void()>& f) {
    // SDL takes plain function pointers, and only captureless lambdas convert to them, so the
    // wrappers keep their state in statics.
    static std::size_t largest;
    static SDL_malloc_func realMalloc;
    static SDL_calloc_func realCalloc;
    static SDL_realloc_func realRealloc;
    static SDL_free_func realFree;
    // Saves the current functions so the wrappers can forward to them and they can be restored
    // after `f`.
    SDL_GetMemoryFunctions(&realMalloc, &realCalloc, &realRealloc, &realFree);
    largest = 0;
    SDL_SetMemoryFunctions(
        [](size_t n) {
            largest = std::max(largest, n);
            return realMalloc(n);
        },
        [](size_t n, size_t size) {
            // calloc asks for `n` × `size` bytes, so that product is what gets recorded.
            largest = std::max(largest, n * size);
            return realCalloc(n, size);
        },
        [](void* p, size_t n) {
            largest = std::max(largest, n);
            return realRealloc(p, n);
        },
        [](void* p) { realFree(p); });
    f();
    SDL_SetMemoryFunctions(realMalloc, realCalloc, realRealloc, realFree);
    return largest;
}

// A data chunk that announces 4 GB in a file of a few bytes decodes the bytes there are, and
// costs no more than they do.
TEST(WavDecoder, ADataLengthPastTheEndCostsOnlyWhatTheFileHolds) {
    // 16-bit stereo with 8 data bytes, i.e. 2 frames, while the header announces 0xFFFFFFF0.
    const Bytes file = riff(format(PCM, 2, 8000, 16, 4), Bytes().repeat(8, 0x10), 0xFFFFFFF0u);
    // The process id in the name keeps parallel runs from sharing the file.
    const auto path = std::filesystem::temp_directory_path() / ("nme-wavlength-" + std::to_string(::getpid()));
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    for (bool fromFile : {false, true}) {
        std::string error;
        std::shared_ptr<const PcmData> pcm;
        const std::size_t largest = largestSdlAllocation([&] {
            pcm = fromFile ? WavDecoder::decodeFile(path.string(), error) : WavDecoder::decode(file.data(), file.size(), error);
        });
        ASSERT_TRUE(pcm) << error;
        EXPECT_EQ(pcm->frames(), 2u) << (fromFile ? "file" : "bytes");
        // The peak SDL allocation must stay under 64 KiB, so the announced length never sets an
        // allocation size. Only allocations made through SDL are seen here.
        EXPECT_LT(largest, std::size_t(64 * 1024)) << (fromFile ? "file" : "bytes");
    }
    std::filesystem::remove(path);
}

// Files that announce more than the caps are refused from their header: the fixture is a sparse
// file of that size, so none of it is ever written to disk.
class WavCaps : public ::testing::Test {
protected:
    void SetUp() override {
        // A directory per process, removed with all its files in TearDown.
        dir = std::filesystem::temp_directory_path() / ("nme-wavcaps-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    // A 44-byte header for `frames` of PCM, then a hole up to the end of those frames.
    std::string sparse(const std::string& name, int channels, int bits, std::uint64_t frames) {
        // Computed in 64 bits. For example, 345600000 frames × 4 bytes = 1382400000 bytes, which a
        // 32-bit int cannot hold.
        const std::uint64_t dataBytes = frames * std::uint64_t(channels * bits / 8);
        Bytes header = riff(format(PCM, channels, 44100, bits, channels * bits / 8), {},
                            std::uint32_t(std::min<std::uint64_t>(dataBytes, 0xFFFFFFFFu)));
        auto path = (dir / name).string();
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(header.data()), std::streamsize(header.size()));
        // Extends the file with a hole to header + dataBytes without writing the data.
        std::filesystem::resize_file(path, header.size() + dataBytes);
        return path;
    }

    std::filesystem::path dir;
};

TEST_F(WavCaps, AnnouncedSizeIsCheckedBeforeReading) {
    // `MAX_SAMPLES` counts samples, and a stereo frame holds two, so the cap in frames is half.
    const std::uint64_t capFrames16Stereo = WavDecoder::MAX_SAMPLES / 2;
    struct Case {
        const char* name;
        int channels, bits;
        std::uint64_t frames;
        const char* reason;
    } cases[] = {
        // 1.38 GB of 16-bit stereo: half an hour at 192 kHz.
        {"a file of 1.38 GB", 2, 16, std::uint64_t(192000) * 60 * 30, "too large"},
        {"one frame over the sample cap", 2, 16, capFrames16Stereo + 1, "too long"},
        {"one 8-bit mono frame over", 1, 8, WavDecoder::MAX_SAMPLES + 1, "too long"},
    };
    for (const auto& c : cases) {
        std::string error;
        // Each case reuses the name, and `sparse` truncates and resizes the file every time.
        auto path = sparse("big.wav", c.channels, c.bits, c.frames);
        EXPECT_FALSE(WavDecoder::decodeFile(path, error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST_F(WavCaps, ASoundAtTheCapDecodes) {
    std::string error;
    // Exactly `MAX_SAMPLES` 8-bit mono frames, i.e. that many data bytes, still decode.
    auto pcm = WavDecoder::decodeFile(sparse("cap.wav", 1, 8, WavDecoder::MAX_SAMPLES), error);
    ASSERT_TRUE(pcm) << error;
    EXPECT_EQ(pcm->frames(), WavDecoder::MAX_SAMPLES);
}

}  // namespace
