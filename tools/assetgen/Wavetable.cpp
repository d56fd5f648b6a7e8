/*
 * Precomputes one cycle as a sum of sines limited to a frequency band, then reads it back with
 * linear interpolation.
 */
#include "Wavetable.h"

#include <cmath>

namespace assetgen {

Wavetable::Wavetable(double fundamentalHz, double limitHz, int maxHarmonic,
                     const std::function<double(int)>& amplitude)
    : _table(kSize + 1, 0.0) {
    // The loop stops at maxHarmonic or at the first harmonic reaching the limit. For example, a
    // 1000 Hz fundamental with a 5000 Hz limit keeps harmonics 1 to 4.
    for (int k = 1; k <= maxHarmonic && k * fundamentalHz < limitHz; ++k) {
        const double a = amplitude(k);
        if (a == 0) continue;
        for (int i = 0; i < kSize; ++i) _table[i] += a * std::sin(2 * M_PI * k * i / kSize);
    }
    // This guard entry lets at() read i + 1 at the last slot without wrapping.
    _table[kSize] = _table[0];
}

double Wavetable::at(double phase) const {
    // Phase -0.25 becomes 0.75, which gives pos 1536.
    const double pos = (phase - std::floor(phase)) * kSize;
    const int i = static_cast<int>(pos);
    const double frac = pos - i;
    return _table[i] + (_table[i + 1] - _table[i]) * frac;
}

}  // namespace assetgen
