#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "nme/media/PcmData.h"

namespace nme::media {

// RIFF WAVE with PCM samples of 8 or 16 bits, mono or stereo, at 1 kHz to 192 kHz. Every read
// is bounds-checked; anything else (truncated, corrupt, other encodings, over MAX_FRAMES) gives
// null and the reason in `error`.
class WavDecoder {
public:
    static constexpr std::size_t MAX_FRAMES = std::size_t(192000) * 60 * 30;

    static std::shared_ptr<const PcmData> decode(const std::uint8_t* data, std::size_t size, std::string& error);
    static std::shared_ptr<const PcmData> decodeFile(const std::string& path, std::string& error);
};

}  // namespace nme::media
