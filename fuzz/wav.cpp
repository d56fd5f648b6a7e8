// WAV bytes into samples (the WAV decoder), from memory and from a file.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "nme/codec/WavDecoder.h"

using nme::media::PcmData;
using nme::codec::WavDecoder;

namespace {

// A null result counts as a refusal and must come with a message; a decoded result must have 1 or
// 2 channels, an accepted rate, whole frames and at most the sample cap.
void checkDecoded(const PcmData* pcm, const std::string& error) {
    if (!pcm) {
        FUZZ_CHECK(!error.empty(), "a refused WAV gives no reason");
        return;
    }
    FUZZ_CHECK(pcm->channels == 1 || pcm->channels == 2, "decoded to neither mono nor stereo");
    FUZZ_CHECK(pcm->rate >= 1000 && pcm->rate <= 192000, "decoded at a rate outside the accepted ones");
    // The samples must make whole frames: for example, 5 samples in stereo fail, since 5 % 2 = 1.
    FUZZ_CHECK(pcm->samples.size() % std::size_t(pcm->channels) == 0, "a partial frame of samples");
    FUZZ_CHECK(pcm->samples.size() <= WavDecoder::MAX_SAMPLES, "more samples than the cap");
    // The mixer adds samples up and scales them to 16 bits: each must be a number in [-1, 1].
    for (float s : pcm->samples) FUZZ_CHECK(std::isfinite(s) && s >= -1.0f && s <= 1.0f, "a sample outside [-1, 1]");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The work directory is created once per process; each input overwrites the same sound.wav.
    static const fuzz::WorkDir dir;
    static const bool ready = (fuzz::silenceTraces(), true);
    (void)ready;
    rt::resetStatics();

    std::string error;
    auto fromMemory = WavDecoder::decode(data, size, error);
    checkDecoded(fromMemory.get(), error);

    // A separate error string keeps one decode's message from standing in for the other's.
    std::string fileError;
    auto fromFile = WavDecoder::decodeFile(dir.write("sound.wav", data, size), fileError);
    checkDecoded(fromFile.get(), fileError);
    // Both paths must accept or refuse the same bytes; when both accept, their rate, channels and
    // whole sample sequences must be equal.
    FUZZ_CHECK(bool(fromMemory) == bool(fromFile), "the file and its bytes decode differently");
    if (fromMemory) {
        FUZZ_CHECK(fromMemory->rate == fromFile->rate && fromMemory->channels == fromFile->channels &&
                       fromMemory->samples == fromFile->samples,
                   "the file and its bytes decode to different samples");
    }
    return 0;
}
