/*
 * Synthesises the two game sounds into stereo AudioBuffers through addVoice and the helpers from
 * Synth.h. renderMusic lays out eight bars of four half-second beats. Kick, clap, hats, bass and
 * pads go into the mix. The arpeggio goes into its own buffer, which addEchoes then adds to the
 * mix along with delayed copies that wrap past the loop's end. renderLoss builds a falling tone
 * frame by frame and adds a thud and a crackle. Both sounds are normalised to kSoundPeak.
 */
#include "Music.h"

#include "Synth.h"
#include "Wavetable.h"

#include <array>
#include <cmath>

namespace assetgen {

namespace {

// Times are in seconds: half-second beats make 120 beats per minute, a sixteenth lasts 0.125 s,
// and the eight-bar pattern spans 16 s.
constexpr double kBeat = 0.5;
constexpr double kSixteenth = kBeat / 4;
constexpr int kBeatsPerBar = 4;
constexpr int kBars = 8;
// Frequency limit passed to each Wavetable, and used directly to stop the loss tone's harmonics.
constexpr double kNyquistGuard = 18000.0;

// Notes are MIDI numbers, as midiToHz expects: one bass note and three chord tones.
struct Chord {
    int bass;
    std::array<int, 3> tones;
};

// A minor, two bars per chord: Am, F, C, G.
constexpr std::array<Chord, 4> kChords = {{
    {45, {57, 60, 64}},
    {41, {53, 57, 60}},
    {36, {55, 60, 64}},
    {43, {55, 59, 62}},
}};

// Bars 0 and 1 get chord 0, bars 2 and 3 get chord 1, and so on; the modulo repeats the
// progression past bar 7.
const Chord& chordAtBar(int bar) { return kChords[(bar / 2) % kChords.size()]; }

// Ducks the sustained parts under each kick; rises from zero so the gain never jumps.
double pump(double time) {
    const double sinceBeat = std::fmod(time, kBeat);
    // The gain is 1 on the beat. The first factor rises within a few milliseconds and the second
    // decays over 0.11 s, so the gain bottoms out near 0.53 about 13 ms in and is back to 0.99 by
    // the next beat.
    return 1.0 - 0.55 * (1.0 - std::exp(-sinceBeat / 0.004)) * std::exp(-sinceBeat / 0.11);
}

void addKick(AudioBuffer& out, double start) {
    constexpr double length = 0.45, low = 46.0, high = 165.0, drop = 0.035;
    addVoice(out, start, length, {1.0, 1.0}, [=](double t) {
        // Phase is the integral of a pitch that starts at 165 Hz and settles toward 46 Hz with
        // time constant drop.
        const double phase = low * t + (high - low) * drop * (1.0 - std::exp(-t / drop));
        const double body = std::sin(2 * M_PI * phase) * std::exp(-t / 0.24);
        return 0.95 * body * gate(t, length, 0.001, 0.03);
    });
}

void addClap(AudioBuffer& out, double start, std::uint32_t seed) {
    constexpr double length = 0.3;
    double smooth = 0, rumble = 0;
    std::uint32_t i = 0;
    // mutable lets the lambda keep its noise counter and filter state between calls.
    addVoice(out, start, length, {0.95, 1.0}, [=](double t) mutable {
        const double x = noise(i++, seed);
        smooth += 0.5 * (x - smooth);
        rumble += 0.06 * (x - rumble);
        // Subtracting a slow one-pole average from a fast one leaves a band of the noise. The two
        // extra envelope spikes, at 11 and 22 ms, re-trigger the clap.
        const double band = smooth - rumble;
        double env = std::exp(-t / 0.07);
        for (double echo : {0.011, 0.022}) env += t >= echo ? 0.6 * std::exp(-(t - echo) / 0.006) : 0.0;
        return 0.4 * band * env * gate(t, length, 0.0005, 0.04);
    });
}

void addHat(AudioBuffer& out, double start, double decay, double level, Pan pan, std::uint32_t seed) {
    // Five decay times, by which point the envelope has fallen below 1%.
    const double length = decay * 5;
    double low = 0;
    std::uint32_t i = 0;
    addVoice(out, start, length, pan, [=](double t) mutable {
        const double x = noise(i++, seed);
        // Subtracting the smoothed noise removes its low end and leaves a bright hiss.
        low += 0.55 * (x - low);
        return level * (x - low) * std::exp(-t / decay) * gate(t, length, 0.0005, 0.01);
    });
}

void addBass(AudioBuffer& out, double start, int note) {
    constexpr double length = 0.118;
    const double hz = midiToHz(note);
    // Harmonic k is weighted by e^(-k/7)/k, a sawtooth with its upper harmonics softened.
    const Wavetable saw(hz, kNyquistGuard, 40, [](int k) { return std::exp(-k / 7.0) / k; });
    addVoice(out, start, length, {1.0, 1.0}, [&](double t) {
        const double env = 0.4 + 0.6 * std::exp(-t / 0.05);
        // pump takes absolute time, so the ducking lines up with the kicks wherever the note
        // starts.
        return 0.55 * saw.at(hz * t) * env * gate(t, length, 0.002, 0.012) * pump(start + t);
    });
}

void addArpNote(AudioBuffer& out, double start, int note, double brightness, Pan pan) {
    constexpr double length = 0.118;
    const double hz = midiToHz(note);
    const Wavetable square(hz, kNyquistGuard, 31, [brightness](int k) {
        // Odd harmonics only, as in a square wave. A larger brightness makes the upper harmonics
        // fall off more slowly.
        return k % 2 == 1 ? std::exp(-k / brightness) / k : 0.0;
    });
    addVoice(out, start, length, pan, [&](double t) {
        return 0.26 * square.at(hz * t) * std::exp(-t / 0.07) * gate(t, length, 0.002, 0.012);
    });
}

void addPadChord(AudioBuffer& out, double start, double length, const Chord& chord) {
    for (int tone : chord.tones) {
        for (const double detune : {-0.07, 0.07}) {
            const double hz = midiToHz(tone + detune);
            const Wavetable saw(hz, kNyquistGuard, 24, [](int k) { return std::exp(-k / 4.0) / k; });
            // The flat and sharp copies of each tone lean to opposite sides, which widens the
            // chord.
            const Pan pan = detune < 0 ? Pan{1.0, 0.55} : Pan{0.55, 1.0};
            addVoice(out, start, length, pan, [&](double t) {
                return 0.05 * saw.at(hz * t) * gate(t, length, 0.45, 0.5) * pump(start + t);
            });
        }
    }
}

// Up-and-down figure over the chord tones, one octave up; 16 steps per bar.
constexpr std::array<int, 16> kArpSteps = {0, 1, 2, 3, 4, 3, 2, 1, 0, 1, 2, 3, 5, 4, 3, 2};

int arpNote(const Chord& chord, int step) {
    const int i = kArpSteps[step];
    // Indices 0 to 2 pick a tone one octave up and 3 to 5 pick two octaves up. For Am, index 4
    // gives 60 + 24 = 84.
    return chord.tones[i % 3] + 12 * (1 + i / 3);
}

// Dotted-eighth echoes that bounce between the sides; they wrap past the loop's end.
void addEchoes(AudioBuffer& out, const AudioBuffer& dry) {
    // 0.375 s is a dotted eighth at 120 beats per minute.
    const auto delay = static_cast<std::int64_t>(std::lround(0.375 * kSampleRate));
    constexpr double gains[] = {0.38, 0.2, 0.1};
    for (std::size_t f = 0; f < dry.frames(); ++f) {
        const auto frame = static_cast<std::int64_t>(f);
        for (int c = 0; c < 2; ++c) {
            out.addWrapped(frame, c, dry.sample(f, c));
            for (int tap = 0; tap < 3; ++tap) {
                // The first and third taps cross to the other channel and the second stays, so the
                // echoes bounce, at gains 0.38, 0.2 and 0.1.
                const int side = tap % 2 == 0 ? 1 - c : c;
                out.addWrapped(frame + delay * (tap + 1), side, gains[tap] * dry.sample(f, c));
            }
        }
    }
}

}  // namespace

AudioBuffer renderMusic() {
    AudioBuffer mix(kMusicFrames, kSoundChannels, kSampleRate);
    AudioBuffer arp(kMusicFrames, kSoundChannels, kSampleRate);
    // Incremented for every clap and hat, so each hit gets its own noise.
    std::uint32_t seed = 1;

    for (int bar = 0; bar < kBars; ++bar) {
        const double barStart = bar * kBeatsPerBar * kBeat;
        const Chord& chord = chordAtBar(bar);
        // Pads start on even bars and last two bars, matching each chord.
        if (bar % 2 == 0) addPadChord(mix, barStart, 2 * kBeatsPerBar * kBeat, chord);
        // The arpeggio opens up towards the middle of the loop and closes again before its end.
        const double brightness = 3.0 + 3.0 * std::sin(M_PI * (bar + 0.5) / kBars);

        for (int beat = 0; beat < kBeatsPerBar; ++beat) {
            const double beatStart = barStart + beat * kBeat;
            addKick(mix, beatStart);
            if (beat % 2 == 1) addClap(mix, beatStart, seed++);
            addHat(mix, beatStart + 2 * kSixteenth, 0.045, 0.2, {0.8, 1.0}, seed++);
            for (int s : {1, 3}) addHat(mix, beatStart + s * kSixteenth, 0.012, 0.09, {1.0, 0.75}, seed++);
            for (int s : {1, 2, 3}) addBass(mix, beatStart + s * kSixteenth, chord.bass);
        }
        for (int step = 0; step < 16; ++step) {
            const Pan pan = step % 2 == 0 ? Pan{1.0, 0.6} : Pan{0.6, 1.0};
            addArpNote(arp, barStart + step * kSixteenth, arpNote(chord, step), brightness, pan);
        }
    }
    // Only the arpeggio feeds the echoes; addEchoes also adds its dry signal to the mix.
    addEchoes(mix, arp);

    mix.normalise(kSoundPeak);
    mix.fadeEdges(kSampleRate * 4 / 1000, kSampleRate * 4 / 1000);
    return mix;
}

AudioBuffer renderLoss() {
    AudioBuffer out(kLossFrames, kSoundChannels, kSampleRate);
    const double length = static_cast<double>(kLossFrames) / kSampleRate;

    // A square-ish tone gliding down three octaves with a growing wobble, slightly detuned per side.
    for (int c = 0; c < kSoundChannels; ++c) {
        const double spread = c == 0 ? 0.996 : 1.004;
        double phase = 0;
        for (std::size_t f = 0; f < kLossFrames; ++f) {
            const double t = static_cast<double>(f) / kSampleRate;
            // Glides exponentially from 520 to 65 Hz, three octaves, over 0.65 s and then holds.
            double hz = 520.0 * std::pow(65.0 / 520.0, std::min(t, 0.65) / 0.65);
            // The 7 Hz wobble grows to its full 3% over the first 0.25 s.
            hz *= spread * (1.0 + 0.03 * std::sin(2 * M_PI * 7.0 * t) * std::min(1.0, t / 0.25));
            double tone = 0;
            // Odd harmonics up to the 15th, stopping at the first one that would reach
            // kNyquistGuard.
            for (int k = 1; k <= 15 && k * hz < kNyquistGuard; k += 2)
                tone += std::sin(2 * M_PI * k * phase) * std::exp(-k / 9.0) / k;
            // Phase is accumulated frame by frame rather than taken as hz * t, so the pitch glides
            // without jumps.
            phase += hz / kSampleRate;
            const double env = std::exp(-t / 0.3) * gate(t, length, 0.004, 0.08);
            out.addWrapped(static_cast<std::int64_t>(f), c, 0.8 * tone * env);
        }
    }
    // A dull thud and a crackle at the moment of the hit.
    addVoice(out, 0.0, 0.4, {1.0, 1.0}, [](double t) {
        // Same falling-pitch phase as the kick: 110 Hz at the start, settling toward 40 Hz.
        const double phase = 40.0 * t + 70.0 * 0.05 * (1.0 - std::exp(-t / 0.05));
        return 0.6 * std::sin(2 * M_PI * phase) * std::exp(-t / 0.1) * gate(t, 0.4, 0.002, 0.05);
    });
    double low = 0;
    std::uint32_t i = 0;
    addVoice(out, 0.0, 0.15, {1.0, 0.9}, [&](double t) {
        // low and i are captured by reference, so the smoothing state stays in this function
        // across calls.
        low += 0.25 * (noise(i++, 77u) - low);
        return 0.9 * low * std::exp(-t / 0.03) * gate(t, 0.15, 0.001, 0.02);
    });

    out.normalise(kSoundPeak);
    return out;
}

}  // namespace assetgen
