#include "nme/codec/WavDecoder.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "nme/io/InputFile.h"
#include "rt/Trace.h"

namespace nme::codec {

using media::PcmData;

namespace {

constexpr std::uint16_t kPcm = 1, kMsAdpcm = 2, kFloat = 3, kALaw = 6, kMuLaw = 7, kImaAdpcm = 0x11,
                        kExtensible = 0xFFFE;
// SDL gives up after as many; so does the scan, so a file of empty chunks is not walked for long.
constexpr int kMaxChunks = 10000;

std::uint32_t le32(const std::uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t le16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }

// What the header promises, found without reading a sample.
struct Layout {
    std::uint16_t tag = 0;
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    std::uint32_t blockAlign = 0;
    std::uint32_t samplesPerBlock = 0;
    std::uint64_t dataBytes = 0;  // as much of the data chunk as the file holds
    std::uint64_t dataAnnounced = 0;  // what the data chunk's header says it holds
    std::uint64_t dataLengthAt = 0;  // where the data chunk's announced length is written
};

// Exactly `n` bytes at `offset`, or false with the reason.
using ReadAt = std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t n, std::string& error)>;

bool findChunks(const ReadAt& read, std::uint64_t size, Layout& l, std::string& error) {
    std::uint8_t head[12];
    if (size < 12 || !read(0, head, 12, error) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0) {
        error = "not a RIFF WAVE file";
        return false;
    }
    bool haveFormat = false, haveData = false;
    std::uint64_t at = 12;
    for (int n = 0; at + 8 <= size && !(haveFormat && haveData); ++n) {
        if (n == kMaxChunks) {
            error = "too many chunks";
            return false;
        }
        std::uint8_t chunk[8];
        if (!read(at, chunk, 8, error)) return false;
        const std::uint64_t len = le32(chunk + 4), body = at + 8, avail = size - body;
        if (!haveFormat && std::memcmp(chunk, "fmt ", 4) == 0) {
            if (len < 16 || len > avail) {
                error = "bad format chunk";
                return false;
            }
            std::uint8_t f[40] = {};
            if (!read(body, f, std::size_t(std::min<std::uint64_t>(len, sizeof f)), error)) return false;
            l.tag = le16(f);
            l.channels = le16(f + 2);
            l.rate = le32(f + 4);
            l.blockAlign = le16(f + 12);
            l.bits = le16(f + 14);
            if (len >= 20) l.samplesPerBlock = le16(f + 18);
            if (l.tag == kExtensible && len >= 40) l.tag = le16(f + 24);  // the sub-format's tag
            haveFormat = true;
        } else if (!haveData && std::memcmp(chunk, "data", 4) == 0) {
            // A data length past the end (streams written without a final size) is cut to the file.
            l.dataBytes = std::min(len, avail);
            l.dataAnnounced = len;
            l.dataLengthAt = at + 4;
            haveData = true;
        }
        if (len > avail) break;
        at = body + len + (len & 1);
    }
    if (!haveFormat || !haveData) {
        error = haveFormat ? "no data chunk" : "no format chunk";
        return false;
    }
    return true;
}

// The most sample frames the data chunk can decode to; false with the reason for formats not taken.
bool maxFrames(const Layout& l, std::uint64_t& frames, std::string& error) {
    const std::uint64_t channels = std::uint64_t(l.channels);
    switch (l.tag) {
    case kPcm:
        if (l.bits != 8 && l.bits != 16 && l.bits != 24 && l.bits != 32) break;
        frames = l.dataBytes / (channels * std::uint64_t(l.bits / 8));
        return true;
    case kFloat:
        if (l.bits != 32) break;
        frames = l.dataBytes / (channels * 4);
        return true;
    case kALaw:
    case kMuLaw:
        if (l.bits != 8) break;
        frames = l.dataBytes / channels;
        return true;
    case kMsAdpcm:
    case kImaAdpcm:
        if (l.bits != 4 || l.blockAlign == 0 || l.samplesPerBlock == 0) break;
        frames = (l.dataBytes + l.blockAlign - 1) / l.blockAlign * l.samplesPerBlock;
        return true;
    default: {
        char tag[8];
        std::snprintf(tag, sizeof tag, "0x%04x", l.tag);
        error = std::string("unsupported encoding (format tag ") + tag + ")";
        return false;
    }
    }
    error = "unsupported format (" + std::to_string(l.channels) + " channels, " + std::to_string(l.bits) + " bits)";
    return false;
}

// Checks the header against the caps; the data itself is not touched.
bool checkHeader(const ReadAt& read, std::uint64_t size, Layout& l, std::string& error) {
    l = Layout();
    if (!findChunks(read, size, l, error)) return false;
    if (l.channels < 1 || l.channels > 8) {
        error = "unsupported channel count (" + std::to_string(l.channels) + ")";
        return false;
    }
    if (l.rate < 1000 || l.rate > 192000) {
        error = "unsupported sample rate (" + std::to_string(l.rate) + " Hz)";
        return false;
    }
    std::uint64_t frames = 0;
    if (!maxFrames(l, frames, error)) return false;
    if (frames * std::uint64_t(l.channels) > WavDecoder::MAX_SAMPLES) {
        error = "too long: " + std::to_string(frames * std::uint64_t(l.channels)) + " samples, more than the " +
                std::to_string(WavDecoder::MAX_SAMPLES) + " allowed";
        return false;
    }
    return true;
}

bool checkBytes(const std::uint8_t* data, std::size_t size, Layout& l, std::string& error) {
    if (size > WavDecoder::MAX_FILE_BYTES) {
        error = io::InputFile::tooLarge(size, WavDecoder::MAX_FILE_BYTES);
        return false;
    }
    ReadAt fromMemory = [data](std::uint64_t offset, std::uint8_t* out, std::size_t n, std::string&) {
        std::memcpy(out, data + offset, n);
        return true;
    };
    return checkHeader(fromMemory, size, l, error);
}

// SDL allocates the length a data chunk announces before reading it, so a file of a few bytes
// that announces 4 GB would cost 4 GB: the bytes SDL gets announce only what the file holds.
bool announcesMoreThanItHolds(const std::uint8_t* data, const Layout& l) {
    return le32(data + l.dataLengthAt) > l.dataBytes;
}
void announceWhatItHolds(std::uint8_t* data, const Layout& l) {
    const auto n = std::uint32_t(l.dataBytes);
    for (int i = 0; i < 4; ++i) data[l.dataLengthAt + std::uint64_t(i)] = std::uint8_t(n >> (8 * i));
}

// SDL decodes; its samples become floats with at most two channels, at the file's own rate.
// `file`, when given, holds the bytes and is freed as soon as SDL has read them.
std::shared_ptr<const PcmData> decodeChecked(const std::uint8_t* data, std::size_t size,
                                             std::vector<std::uint8_t>* file, std::string& error) {
    SDL_RWops* rw = SDL_RWFromConstMem(data, int(size));
    SDL_AudioSpec wav{};
    Uint8* raw = nullptr;
    Uint32 rawLength = 0;
    if (!rw || !SDL_LoadWAV_RW(rw, 1, &wav, &raw, &rawLength)) {
        error = SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<Uint8, void (*)(Uint8*)> decoded(raw, SDL_FreeWAV);
    if (file) std::vector<std::uint8_t>().swap(*file);
    const std::size_t frameBytes = std::size_t(SDL_AUDIO_BITSIZE(wav.format) / 8) * wav.channels;
    if (frameBytes == 0) {
        error = "no channels";
        return nullptr;
    }
    const std::size_t frames = rawLength / frameBytes;
    if (frames * wav.channels > WavDecoder::MAX_SAMPLES) {  // more than the header promised
        error = "too long";
        return nullptr;
    }
    const Uint8 channels = wav.channels > 2 ? 2 : wav.channels;
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_F32SYS, channels, wav.freq) < 0) {
        error = SDL_GetError();
        return nullptr;
    }
    auto pcm = std::make_shared<PcmData>();
    pcm->rate = wav.freq;
    pcm->channels = channels;
    std::size_t bytes = frames * frameBytes;
    if (bytes == 0) return pcm;
    // The conversion works in place in a buffer len_mult times the input; that buffer is the result.
    std::vector<float>& out = pcm->samples;
    out.resize((bytes * std::size_t(cvt.len_mult) + sizeof(float) - 1) / sizeof(float));
    std::memcpy(out.data(), decoded.get(), bytes);
    decoded.reset();
    if (cvt.needed) {
        cvt.buf = reinterpret_cast<Uint8*>(out.data());
        cvt.len = int(bytes);
        if (SDL_ConvertAudio(&cvt) < 0) {
            error = SDL_GetError();
            return nullptr;
        }
        bytes = std::size_t(cvt.len_cvt);
    }
    out.resize(bytes / sizeof(float));
    out.shrink_to_fit();
    // A float file may hold any value, and a mix-down may add up past full scale; the mixer
    // takes samples in [-1, 1], and a NaN would spoil every sound mixed with it.
    for (float& v : out) v = std::isnan(v) ? 0.0f : std::clamp(v, -1.0f, 1.0f);
    return pcm;
}

}  // namespace

std::shared_ptr<const PcmData> WavDecoder::decode(const std::uint8_t* data, std::size_t size, std::string& error) {
    error.clear();
    if (!data) size = 0;
    Layout l;
    if (!checkBytes(data, size, l, error)) return nullptr;
    if (announcesMoreThanItHolds(data, l)) {
        std::vector<std::uint8_t> bytes(data, data + size);
        announceWhatItHolds(bytes.data(), l);
        return decodeChecked(bytes.data(), bytes.size(), &bytes, error);
    }
    return decodeChecked(data, size, nullptr, error);
}

std::shared_ptr<const PcmData> WavDecoder::decodeFile(const std::string& path, std::string& error) {
    error.clear();
    io::InputFile file;
    if (!file.open(path, error, MAX_FILE_BYTES)) return nullptr;
    ReadAt fromFile = [&file](std::uint64_t offset, std::uint8_t* out, std::size_t n, std::string& e) {
        return file.readExactly(offset, out, n, e);
    };
    Layout l;
    if (!checkHeader(fromFile, file.size(), l, error)) return nullptr;
    std::vector<std::uint8_t> bytes;
    if (!file.readAll(bytes, error)) return nullptr;
    // Checked again as read: the file may have changed since its header was.
    if (!checkBytes(bytes.data(), bytes.size(), l, error)) return nullptr;
    announceWhatItHolds(bytes.data(), l);
    auto pcm = decodeChecked(bytes.data(), bytes.size(), &bytes, error);
    // What the file still holds plays; the lost end is worth a line, not a refusal.
    if (pcm && l.dataAnnounced > l.dataBytes) {
        BRIM_TRACE("The sound \"" + path + "\" is cut short: its data holds " + std::to_string(l.dataBytes) +
                   " of the " + std::to_string(l.dataAnnounced) + " bytes it announces");
    }
    return pcm;
}

}  // namespace nme::codec
