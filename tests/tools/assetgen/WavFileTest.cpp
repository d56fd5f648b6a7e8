#include "AudioBuffer.h"
#include "WavFile.h"

#include <gtest/gtest.h>

namespace assetgen::test {
namespace {

std::int16_t sampleAt(const std::vector<std::uint8_t>& wav, std::size_t index) {
    return static_cast<std::int16_t>(wav.at(44 + 2 * index) | (wav.at(45 + 2 * index) << 8));
}

TEST(WavFileTest, HeaderFieldsAndSampleConversion) {
    AudioBuffer audio(3, 2, 22050);
    const double values[] = {0.0, 1.0, -1.0, 1.5, -2.0, 0.6 / 32767};
    for (int i = 0; i < 6; ++i) audio.addWrapped(i / 2, i % 2, values[i]);

    const std::vector<std::uint8_t> wav = encodeWav(audio);
    ASSERT_EQ(wav.size(), 44u + 12u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(wav[4] | wav[5] << 8, 36 + 12);
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(wav[22], 2);                      // channels
    EXPECT_EQ(wav[24] | wav[25] << 8, 22050);   // rate
    EXPECT_EQ(wav[28] | wav[29] << 8 | wav[30] << 16, 22050 * 4);
    EXPECT_EQ(wav[32], 4);                      // block align
    EXPECT_EQ(wav[34], 16);                     // bits
    EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
    EXPECT_EQ(wav[40], 12);

    // Out-of-range values clamp instead of wrapping round; the rest round to the nearest step.
    const std::int16_t expected[] = {0, 32767, -32767, 32767, -32767, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(sampleAt(wav, i), expected[i]) << "sample " << i;
}

// A sound that rings past the end of a loop continues at its start.
TEST(WavFileTest, SamplesPastEitherEndWrapRound) {
    AudioBuffer audio(4, 1, 44100);
    audio.addWrapped(5, 0, 0.25);
    audio.addWrapped(-1, 0, 0.5);
    audio.addWrapped(-9, 0, 0.125);
    EXPECT_EQ(audio.sample(1, 0), 0.25);
    EXPECT_EQ(audio.sample(3, 0), 0.625);
}

}  // namespace
}  // namespace assetgen::test
