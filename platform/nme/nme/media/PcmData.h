#pragma once

#include <cstddef>
#include <vector>

namespace nme::media {

// Decoded sound: interleaved float samples in [-1, 1] at the file's own rate. Shared read-only
// between the Sound objects made from one file and the mixer.
struct PcmData {
    int rate = 0;
    int channels = 0;  // 1 or 2
    std::vector<float> samples;

    std::size_t frames() const { return channels ? samples.size() / std::size_t(channels) : 0; }
    double lengthMs() const { return rate ? double(frames()) * 1000.0 / rate : 0; }
};

}  // namespace nme::media
