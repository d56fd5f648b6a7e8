/*
 * Mixes voices, at most MAX_VOICES of them, into stereo 16-bit output under one lock. play, stop
 * and setTransform edit the voice list. mix or advanceToMs step every voice through mixLocked,
 * which interpolates between source frames, loops voices, moves the ones that end into the
 * finished list and calls the hook. takeFinished hands that list to the caller, and
 * framesUntilNextEnd says how far off the next end is, so a caller driven by the clock can wake at
 * that moment.
 */
#include "nme/core/Mixer.h"

#include <algorithm>
#include <cmath>

namespace nme::core {

// An output rate of zero or below falls back to 44100.
Mixer::Mixer(int outputRate) : _rate(outputRate > 0 ? outputRate : 44100) {
    // Room for every voice to end at once: the list is filled on the audio thread.
    _finished.reserve(MAX_VOICES);
}

// Linear pan: the far side is scaled by 1 - |pan> and the near side keeps the full volume, so pan
// 0.5 at volume 1 gives left 0.5 and right 1. A negative or non-finite volume becomes 0, a
// non-finite pan becomes 0, and pan is clamped to [-1, 1].
void Mixer::gains(double volume, double pan, float& left, float& right) {
    if (!std::isfinite(volume) || volume < 0) volume = 0;
    if (!std::isfinite(pan)) pan = 0;
    pan = std::clamp(pan, -1.0, 1.0);
    left = float(volume * (pan > 0 ? 1 - pan : 1));
    right = float(volume * (pan < 0 ? 1 + pan : 1));
}

std::uint32_t Mixer::play(std::shared_ptr<const media::PcmData> data, double startMs, int loops, double volume,
                          double pan) {
    if (!data || data->rate <= 0) return 0;
    std::lock_guard<std::mutex> g(_lock);
    if (int(_voices.size()) >= MAX_VOICES) return 0;
    Voice v;
    v.id = _nextId++;
    // When the counter wraps, ids skip 0, because 0 is the answer for a refused voice.
    if (_nextId == 0) _nextId = 1;
    std::int64_t frames = std::int64_t(data->frames());
    // The start is floored to a source frame, clamped to the sound's length, then scaled to
    // position units: 500 ms of a 22050 Hz sound is frame 11025, which at 44100 out is position
    // 11025 × 44100.
    double startFrame = std::isfinite(startMs) && startMs > 0 ? std::floor(startMs * data->rate / 1000.0) : 0;
    v.start = std::int64_t(std::min(startFrame, double(frames))) * _rate;
    v.pos = v.start;
    v.loopsLeft = std::max(0, loops);
    v.data = std::move(data);
    gains(volume, pan, v.left, v.right);
    if (v.pos >= frames * _rate) {
        // Nothing left to play: it ends at once.
        _finished.push_back(v.id);
        if (_hook) _hook();
        return v.id;
    }
    _voices.push_back(std::move(v));
    return _voices.back().id;
}

void Mixer::stop(std::uint32_t id) {
    std::lock_guard<std::mutex> g(_lock);
    _voices.erase(std::remove_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; }),
                  _voices.end());
}

void Mixer::setTransform(std::uint32_t id, double volume, double pan) {
    std::lock_guard<std::mutex> g(_lock);
    for (auto& v : _voices)
        if (v.id == id) gains(volume, pan, v.left, v.right);
}

double Mixer::positionMs(std::uint32_t id) {
    std::lock_guard<std::mutex> g(_lock);
    for (const auto& v : _voices)
        if (v.id == id) return double(v.pos) * 1000.0 / (double(_rate) * v.data->rate);
    return -1;
}

// The clear happens before the lock, so the mixer receives an empty buffer that keeps its
// capacity.
void Mixer::takeFinished(std::vector<std::uint32_t>& out) {
    out.clear();
    std::lock_guard<std::mutex> g(_lock);
    out.swap(_finished);
}

std::int64_t Mixer::framesUntilNextEnd() {
    std::lock_guard<std::mutex> g(_lock);
    std::int64_t best = -1;
    for (const auto& v : _voices) {
        std::int64_t step = v.data->rate;
        std::int64_t end = std::int64_t(v.data->frames()) * _rate;
        // Takes the ceiling of the distance left over the per-frame step, then adds one full
        // play-through from `start` for each loop left. For example, 100 source frames at 22050
        // into 44100 out take 200 output frames.
        std::int64_t n = (end - v.pos + step - 1) / step;
        n += std::int64_t(v.loopsLeft) * ((end - v.start + step - 1) / step);
        if (best < 0 || n < best) best = n;
    }
    return best;
}

int Mixer::activeVoices() {
    std::lock_guard<std::mutex> g(_lock);
    return int(_voices.size());
}

void Mixer::mix(std::int16_t* out, int frames) {
    std::lock_guard<std::mutex> g(_lock);
    mixLocked(out, frames);
}

void Mixer::advanceToMs(double ms) {
    std::lock_guard<std::mutex> g(_lock);
    // The target is an absolute output frame counted from clock 0: 1000 ms at 44100 is frame
    // 44100.
    std::int64_t target = std::int64_t(std::floor(ms * _rate / 1000.0));
    // With no voice to step and nothing to record, the frame count jumps ahead without mixing.
    if (_voices.empty() && !_recording && target > _mixedFrames) _mixedFrames = target;  // silence
    while (_mixedFrames < target) {
        // Chunks of at most 4096 frames keep the scratch buffer bounded: 44100 frames go as ten
        // chunks of 4096 and one of 3140.
        int n = int(std::min<std::int64_t>(target - _mixedFrames, 4096));
        mixLocked(nullptr, n);
    }
}

void Mixer::mixLocked(std::int16_t* out, int frames) {
    if (frames <= 0) return;
    _mixedFrames += frames;
    // Samples are computed only when something keeps them; with a null `out` and no recording,
    // voices just advance.
    bool keep = out || _recording;
    if (keep) _scratch.assign(std::size_t(frames) * 2, 0.0f);
    bool ended = false;
    for (auto& v : _voices) {
        const media::PcmData& d = *v.data;
        const std::int64_t step = d.rate;
        const std::int64_t end = std::int64_t(d.frames()) * _rate;
        const int ch = d.channels;
        for (int f = 0; f < frames; ++f) {
            // At its end a voice with loops left restarts at `start` and carries its overshoot
            // forward; if it is still past the end after that, it stops.
            if (v.pos >= end) {
                // Without loops left, the rest of this chunk stays silent for this voice.
                if (v.loopsLeft <= 0) break;
                --v.loopsLeft;
                v.pos = v.start + (v.pos - end);
                if (v.pos >= end) break;
            }
            if (keep) {
                // The integer part of the position is the source frame, and the remainder over the
                // output rate is the fraction towards the next frame, which is clamped to the last
                // frame.
                std::int64_t i = v.pos / _rate;
                float t = float(v.pos % _rate) / float(_rate);
                std::int64_t j = std::min<std::int64_t>(i + 1, std::int64_t(d.frames()) - 1);
                float l0 = d.samples[i * ch], l1 = d.samples[j * ch];
                // The first channel feeds left and the last feeds right, so a mono sound reaches
                // both sides and any channels in between go unused.
                float r0 = d.samples[i * ch + ch - 1], r1 = d.samples[j * ch + ch - 1];
                _scratch[f * 2] += (l0 + (l1 - l0) * t) * v.left;
                _scratch[f * 2 + 1] += (r0 + (r1 - r0) * t) * v.right;
            }
            v.pos += step;
        }
        // Ended voices are flagged here and erased after the loop, so iteration stays valid; the
        // hook then runs once per call, with the lock still held.
        if (v.pos >= end && v.loopsLeft <= 0) {
            _finished.push_back(v.id);
            v.done = true;
            ended = true;
        }
    }
    if (ended) {
        _voices.erase(std::remove_if(_voices.begin(), _voices.end(), [](const Voice& v) { return v.done; }),
                      _voices.end());
        if (_hook) _hook();
    }
    if (!keep) return;
    for (std::size_t k = 0; k < _scratch.size(); ++k) {
        // The sum is clipped before scaling, so volumes above 1 saturate instead of wrapping.
        float s = std::clamp(_scratch[k], -1.0f, 1.0f);
        std::int16_t q = std::int16_t(std::lrint(s * 32767.0f));
        if (out) out[k] = q;
        // _recordMax counts frames of two samples each; anything beyond it is dropped.
        if (_recording && _recorded.size() < _recordMax * 2) _recorded.push_back(q);
    }
}

void Mixer::setFinishedHook(std::function<void()> hook) {
    std::lock_guard<std::mutex> g(_lock);
    _hook = std::move(hook);
}

void Mixer::setRecording(bool on, std::size_t maxFrames) {
    std::lock_guard<std::mutex> g(_lock);
    _recording = on;
    _recordMax = maxFrames;
    // Turning recording off discards what was kept.
    if (!on) _recorded.clear();
}

std::vector<std::int16_t> Mixer::takeRecording() {
    std::lock_guard<std::mutex> g(_lock);
    std::vector<std::int16_t> out;
    out.swap(_recorded);
    return out;
}

}  // namespace nme::core
