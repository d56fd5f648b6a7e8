#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace assetgen {

// Interleaved samples in [-1, 1] with their frame count, channel count and rate.
class AudioBuffer {
public:
    AudioBuffer(std::size_t frames, int channels, int rate);

    std::size_t frames() const { return _frames; }
    int channels() const { return _channels; }
    int rate() const { return _rate; }

    double sample(std::size_t frame, int channel) const { return _samples[frame * _channels + channel]; }

    // Adds to one sample. Frames outside the buffer wrap round, so a sound that rings past the end
    // of a loop continues at its start.
    void addWrapped(std::int64_t frame, int channel, double value);

    double peak() const;
    // Scales the whole buffer so that its largest magnitude is `level`; a silent buffer stays silent.
    void normalise(double level);
    // Raised-cosine ramps over the first and last frames, so playback starts and stops at zero.
    void fadeEdges(std::size_t fadeInFrames, std::size_t fadeOutFrames);

private:
    std::size_t _frames;
    int _channels;
    int _rate;
    std::vector<double> _samples;
};

}  // namespace assetgen
