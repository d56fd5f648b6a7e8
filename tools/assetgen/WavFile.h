#pragma once

#include "AudioBuffer.h"

#include <cstdint>
#include <vector>

namespace assetgen {

// A RIFF/WAVE file of 16-bit signed PCM, little-endian, with the buffer's channels and rate.
// Samples are clamped to [-1, 1] and rounded to the nearest step of 1/32767.
std::vector<std::uint8_t> encodeWav(const AudioBuffer& audio);

}  // namespace assetgen
