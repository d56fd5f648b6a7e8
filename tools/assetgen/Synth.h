#pragma once

#include "AudioBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace assetgen {

inline double midiToHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

// White noise in [-1, 1] from a sample index and a seed: the same every run.
inline double noise(std::uint32_t index, std::uint32_t seed) {
    std::uint32_t h = index * 0x9E3779B1u ^ seed * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h / 2147483647.5 - 1.0;
}

// Gain that ramps from 0 to 1 over `attack` seconds and back to 0 over the last `release`
// seconds of `length`, so a voice starts and ends at zero.
inline double gate(double t, double length, double attack, double release) {
    double g = 1.0;
    if (attack > 0 && t < attack) g = t / attack;
    if (release > 0 && t > length - release) g = std::min(g, std::max(0.0, (length - t) / release));
    return g;
}

struct Pan {
    double left;
    double right;
};

// Adds one voice starting at `start` seconds for `length` seconds; `voice(t)` gives its mono
// sample at t seconds after its start. Samples that fall past the buffer's end wrap to its start.
template <class Voice>
void addVoice(AudioBuffer& out, double start, double length, Pan pan, Voice&& voice) {
    const double rate = out.rate();
    const auto first = static_cast<std::int64_t>(std::ceil(start * rate));
    const auto last = static_cast<std::int64_t>(std::ceil((start + length) * rate));
    for (std::int64_t n = first; n < last; ++n) {
        const double t = static_cast<double>(n) / rate - start;
        const double s = voice(t);
        out.addWrapped(n, 0, s * pan.left);
        if (out.channels() > 1) out.addWrapped(n, 1, s * pan.right);
    }
}

}  // namespace assetgen
