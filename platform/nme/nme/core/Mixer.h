#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "nme/media/PcmData.h"

namespace nme::core {

// The voices that are playing, mixed to interleaved 16-bit stereo at the output rate. `mix` runs
// on the audio thread (or on the main thread against the clock when there is no device); every
// other call is the main thread's. One lock guards the voices; no runtime object is touched here.
//
// Positions are kept exactly, in units of 1/outputRate of a source frame, so a sound of N
// source frames ends after exactly ceil(N * outputRate / sourceRate) output frames.
class Mixer {
public:
    static constexpr int MAX_VOICES = 128;

    explicit Mixer(int outputRate = 44100);

    int outputRate() const { return _rate; }

    // Starts a voice at `startMs` that plays 1 + `loops` times; 0 when every voice is busy.
    std::uint32_t play(std::shared_ptr<const media::PcmData> data, double startMs, int loops, double volume, double pan);
    void stop(std::uint32_t id);
    void setTransform(std::uint32_t id, double volume, double pan);
    // Position in ms within the current play-through; negative for an unknown voice.
    double positionMs(std::uint32_t id);
    // Voices that reached their end since the last call, in the order they ended, into `out`
    // (emptied first). The two lists trade buffers, so a caller that keeps `out` allocates nothing.
    void takeFinished(std::vector<std::uint32_t>& out);
    // Output frames until the next voice ends; -1 when nothing plays.
    std::int64_t framesUntilNextEnd();
    int activeVoices();

    // Mixes `frames` stereo frames into `out` (null: advance only). Volumes above 1 are allowed;
    // the sum is clipped to the 16-bit range.
    void mix(std::int16_t* out, int frames);
    // Mixes up to the frame the clock has reached (for backends without an audio device).
    void advanceToMs(double ms);

    // Called (on the mixing thread, lock held) when a voice ends, to wake the main loop.
    void setFinishedHook(std::function<void()> hook);
    // Keeps what `mix` produces for tests (at most `maxFrames`); off by default.
    void setRecording(bool on, std::size_t maxFrames = 44100 * 10);
    std::vector<std::int16_t> takeRecording();

private:
    struct Voice {
        std::uint32_t id = 0;
        std::shared_ptr<const media::PcmData> data;
        std::int64_t pos = 0;    // source frames × output rate
        std::int64_t start = 0;  // where each play-through starts, same units
        int loopsLeft = 0;
        float left = 1, right = 1;
        bool done = false;
    };
    static void gains(double volume, double pan, float& left, float& right);
    void mixLocked(std::int16_t* out, int frames);

    std::mutex _lock;
    int _rate;
    std::vector<Voice> _voices;
    std::vector<std::uint32_t> _finished;
    std::uint32_t _nextId = 1;
    std::int64_t _mixedFrames = 0;
    std::function<void()> _hook;
    bool _recording = false;
    std::size_t _recordMax = 0;
    std::vector<std::int16_t> _recorded;
    std::vector<float> _scratch;
};

}  // namespace nme::core
