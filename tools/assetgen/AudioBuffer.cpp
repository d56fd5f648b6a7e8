/*
 * Keeps the samples in one vector of doubles, frame by frame with the channels interleaved, so
 * sample c of frame f sits at f * channels + c.
 */
#include "AudioBuffer.h"

#include "AssetError.h"

#include <algorithm>
#include <cmath>

namespace assetgen {

AudioBuffer::AudioBuffer(std::size_t frames, int channels, int rate)
    : _frames(frames), _channels(channels), _rate(rate) {
    // Refusing zero frames also keeps the modulo in addWrapped from dividing by zero.
    if (frames == 0 || channels <= 0 || rate <= 0) throw AssetError("invalid audio buffer shape");
    _samples.assign(frames * channels, 0.0);
}

void AudioBuffer::addWrapped(std::int64_t frame, int channel, double value) {
    const auto n = static_cast<std::int64_t>(_frames);
    // The double modulo also maps negative frames. With 4 frames, frame -1 gives ((-1 % 4) + 4) %
    // 4 = 3, and frame 5 gives 1.
    const std::int64_t f = ((frame % n) + n) % n;
    _samples[static_cast<std::size_t>(f) * _channels + channel] += value;
}

double AudioBuffer::peak() const {
    double p = 0;
    for (double s : _samples) p = std::max(p, std::abs(s));
    return p;
}

void AudioBuffer::normalise(double level) {
    const double p = peak();
    if (p == 0) return;
    const double gain = level / p;
    for (double& s : _samples) s *= gain;
}

void AudioBuffer::fadeEdges(std::size_t fadeInFrames, std::size_t fadeOutFrames) {
    fadeInFrames = std::min(fadeInFrames, _frames);
    fadeOutFrames = std::min(fadeOutFrames, _frames);
    const auto ramp = [](std::size_t i, std::size_t length) {
        // Rises from 0 at index 0 to 1 at the last index of the ramp. A length below 2 gives 0, so
        // a one-frame fade silences that frame.
        return length < 2 ? 0.0 : 0.5 - 0.5 * std::cos(M_PI * static_cast<double>(i) / static_cast<double>(length - 1));
    };
    for (std::size_t i = 0; i < fadeInFrames; ++i)
        for (int c = 0; c < _channels; ++c) _samples[i * _channels + c] *= ramp(i, fadeInFrames);
    for (std::size_t i = 0; i < fadeOutFrames; ++i) {
        const std::size_t frame = _frames - 1 - i;
        for (int c = 0; c < _channels; ++c) _samples[frame * _channels + c] *= ramp(i, fadeOutFrames);
    }
}

}  // namespace assetgen
