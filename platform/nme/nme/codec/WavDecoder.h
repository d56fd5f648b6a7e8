#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nme/media/PcmData.h"

namespace nme::codec {

// RIFF WAVE files in every encoding SDL decodes: PCM of 8, 16, 24 or 32 bits, 32-bit float,
// a-law, mu-law, MS and IMA ADPCM; 1 to 8 channels (more than two are mixed down to stereo);
// 1 kHz to 192 kHz. The header is checked against the caps before any sample is read, so a file
// that announces more than they allow costs nothing. Anything else (truncated, corrupt, another
// encoding, over a cap) gives null and the reason in `error`. A file cut off inside its samples
// decodes what it holds; decodeFile then says so in one trace line naming the file.
class WavDecoder {
public:
    // Samples over all channels: five minutes of 48 kHz stereo, ten of mono. The decoded floats
    // then stay under 110 MiB.
    static constexpr std::uint64_t MAX_SAMPLES = std::uint64_t(48000) * 2 * 60 * 5;
    // Room for the longest sound at 32 bits a sample, and its headers.
    static constexpr std::uint64_t MAX_FILE_BYTES = std::uint64_t(128) << 20;

    static std::shared_ptr<const media::PcmData> decode(const std::uint8_t* data, std::size_t size, std::string& error);
    static std::shared_ptr<const media::PcmData> decodeFile(const std::string& path, std::string& error);
};

}  // namespace nme::codec
