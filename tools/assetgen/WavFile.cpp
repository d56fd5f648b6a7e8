/*
 * Serialises an AudioBuffer into an in-memory WAV file. It writes a 44-byte RIFF header with a
 * 16-byte PCM fmt chunk, followed by interleaved 16-bit samples, frame by frame. The put helpers
 * write bytes low first whatever the host's byte order.
 */
#include "WavFile.h"

#include "AssetError.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace assetgen {

namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The literal holds four letters plus its terminating null, and only the four letters are written.
void putTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) { out.insert(out.end(), tag, tag + 4); }

}  // namespace

std::vector<std::uint8_t> encodeWav(const AudioBuffer& audio) {
    const std::uint64_t blockAlign = 2ull * audio.channels();
    const std::uint64_t dataBytes = blockAlign * audio.frames();
    // The RIFF size field counts 36 header bytes plus the data and must fit in 32 bits. For
    // example, 16 s of stereo at 44100 Hz is 4 * 705600 = 2822400 data bytes.
    if (dataBytes + 36 > std::numeric_limits<std::uint32_t>::max()) throw AssetError("sound too long for a WAV file");

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    putTag(out, "RIFF");
    put32(out, static_cast<std::uint32_t>(36 + dataBytes));
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, static_cast<std::uint32_t>(audio.channels()));
    put32(out, static_cast<std::uint32_t>(audio.rate()));
    // The byte rate is the rate times the frame size; for example, 44100 * 4 = 176400.
    put32(out, static_cast<std::uint32_t>(audio.rate() * blockAlign));
    put16(out, static_cast<std::uint32_t>(blockAlign));
    put16(out, 16);
    putTag(out, "data");
    put32(out, static_cast<std::uint32_t>(dataBytes));
    for (std::size_t f = 0; f < audio.frames(); ++f) {
        for (int c = 0; c < audio.channels(); ++c) {
            const double s = std::clamp(audio.sample(f, c), -1.0, 1.0);
            // A sample of -1.0 becomes -32767, so -32768 is never written. The cast to uint16
            // keeps the two's-complement bits.
            const auto v = static_cast<std::int16_t>(std::lround(s * 32767.0));
            put16(out, static_cast<std::uint16_t>(v));
        }
    }
    return out;
}

}  // namespace assetgen
