#pragma once

#include "AudioBuffer.h"

#include <cstddef>

namespace assetgen {

constexpr int kSampleRate = 44100;
constexpr int kSoundChannels = 2;

// The game restarts its music every 16 seconds, so the loop lasts exactly that long:
// 8 bars at 120 beats per minute.
constexpr std::size_t kMusicFrames = 16 * kSampleRate;
// Peak level of both sounds, -3 dBFS.
constexpr double kSoundPeak = 0.70794578438413791;

AudioBuffer renderMusic();

// A short falling tone for losing a run.
constexpr std::size_t kLossFrames = kSampleRate * 8 / 10;
AudioBuffer renderLoss();

}  // namespace assetgen
