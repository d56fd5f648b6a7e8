#pragma once

#include <functional>
#include <vector>

namespace assetgen {

// One cycle of a waveform built from its harmonics, leaving out every harmonic that would pass
// the limit at the given fundamental, so notes played from it do not alias.
class Wavetable {
public:
    Wavetable(double fundamentalHz, double limitHz, int maxHarmonic, const std::function<double(int)>& amplitude);

    // `phase` in cycles; any value, only its fractional part counts.
    double at(double phase) const;

private:
    static constexpr int kSize = 2048;
    std::vector<double> _table;
};

}  // namespace assetgen
