/*
 * Walks RIFF WAVE bytes chunk by chunk, taking the format from "fmt " and the samples from the
 * first "data" chunk. It then converts the samples to floats in a shared PcmData. decodeFile reads
 * the whole file into memory, within a size limit, before handing it to decode.
 */
#include "nme/media/WavDecoder.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace nme::media {

namespace {
// The top byte is widened before its shift by 24, so that shift is done unsigned.
std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

std::shared_ptr<const PcmData> WavDecoder::decode(const std::uint8_t* data, std::size_t size, std::string& error) {
    if (size < 12 || std::memcmp(data, "RIFF", 4) != 0 || std::memcmp(data + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return nullptr;
    }
    bool haveFormat = false;
    int channels = 0, bits = 0;
    std::uint32_t rate = 0;
    const std::uint8_t* samples = nullptr;
    std::size_t sampleBytes = 0;
    std::size_t at = 12;
    // Each chunk is a 4-byte id and a 4-byte little-endian length, then its body; a chunk needs 8
    // bytes of header to be read at all.
    while (at + 8 <= size) {
        const std::uint8_t* chunk = data + at;
        std::size_t len = le32(chunk + 4);
        std::size_t body = at + 8;
        std::size_t avail = size - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // A format chunk must hold the 16 bytes of fields read below and fit in the file.
            if (len < 16 || len > avail) {
                error = "bad format chunk";
                return nullptr;
            }
            int tag = le16(chunk + 8);
            channels = le16(chunk + 10);
            rate = le32(chunk + 12);
            bits = le16(chunk + 22);
            if (tag == 0xFFFE && len >= 40) tag = le16(chunk + 32);  // extensible: the sub-format's tag
            if (tag != 1) {
                error = "not PCM";
                return nullptr;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // A data length past the end (streams written without a final size) is cut to the file.
            samples = data + body;
            sampleBytes = len < avail ? len : avail;
            break;
        }
        // Another chunk that overruns the file ends the walk, so a file without a data chunk
        // before that point is refused below.
        if (len > avail) break;
        // Bodies are padded to an even length: a 5-byte chunk at offset 12 puts the next at 12 + 8
        // + 5 + 1 = 26.
        at = body + len + (len & 1);
    }
    if (!haveFormat || !samples) {
        error = haveFormat ? "no data chunk" : "no format chunk";
        return nullptr;
    }
    // Checked only after the walk, e.g. 24-bit stereo at 44100 Hz gives "unsupported format (2
    // channels, 24 bits, 44100 Hz)".
    if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate < 1000 || rate > 192000) {
        error = "unsupported format (" + std::to_string(channels) + " channels, " + std::to_string(bits) + " bits, " +
                std::to_string(rate) + " Hz)";
        return nullptr;
    }
    std::size_t frameBytes = std::size_t(channels) * (bits / 8);
    // A trailing partial frame is dropped: 1001 bytes of 16-bit stereo, 4 bytes a frame, give 250
    // frames.
    std::size_t frames = sampleBytes / frameBytes;
    // MAX_FRAMES is 345,600,000, thirty minutes at 192 kHz.
    if (frames > MAX_FRAMES) {
        error = "too long";
        return nullptr;
    }
    auto pcm = std::make_shared<PcmData>();
    pcm->rate = int(rate);
    pcm->channels = channels;
    pcm->samples.resize(frames * channels);
    const std::uint8_t* p = samples;
    for (std::size_t i = 0; i < frames * channels; ++i) {
        if (bits == 8) {
            // 8-bit samples are unsigned around 128: 0 gives -1, 128 gives 0, 255 gives about
            // 0.992.
            pcm->samples[i] = (int(*p) - 128) / 128.0f;
            p += 1;
        } else {
            // 16-bit samples are signed: -32768 gives -1, 32767 about 0.99997.
            pcm->samples[i] = std::int16_t(le16(p)) / 32768.0f;
            p += 2;
        }
    }
    return pcm;
}

std::shared_ptr<const PcmData> WavDecoder::decodeFile(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return nullptr;
    }
    // The stream is sought to its end to learn the file's size before reading.
    in.seekg(0, std::ios::end);
    std::streamoff len = in.tellg();
    // The largest file a sound may come from: the longest accepted data and some headers.
    if (len < 0 || std::uint64_t(len) > MAX_FRAMES * 4 + (1 << 20)) {
        error = "cannot read " + path;
        return nullptr;
    }
    in.seekg(0);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(len));
    // An empty file skips the read, and decode then refuses it as "not a RIFF WAVE file".
    if (len > 0 && !in.read(reinterpret_cast<char*>(bytes.data()), len)) {
        error = "cannot read " + path;
        return nullptr;
    }
    return decode(bytes.data(), bytes.size(), error);
}

}  // namespace nme::media
