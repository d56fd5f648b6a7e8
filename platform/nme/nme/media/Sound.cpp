/*
 * Loads WAV files through a process-wide cache of decoded data keyed by URL, and starts plays on
 * the platform mixer. A play takes a voice from the mixer, then a channel from a small pool of
 * reused channels. It registers that channel with the platform under the voice.
 */
#include "nme/media/Sound.h"

#include "nme/core/Platform.h"
#include "nme/io/LoadFailure.h"
#include "nme/codec/WavDecoder.h"

namespace nme::media {

BRIM_REFLECT(Sound, "nme.media.Sound") {
    r.property("length", &Sound::get_length)
        .property("url", &Sound::get_url)
        .method("load", &Sound::load)
        .method("play", &Sound::play, {0.0, 0, rt::Dynamic()})
        .constructor<rt::Ref<net::URLRequest>, rt::Ref<rt::Object>, bool>({rt::Dynamic(), rt::Dynamic(), false});
}

BRIM_STATE_START(Sound, 100) { return {}; }

// At most this many channels are kept for reuse.
constexpr std::size_t SPARE_CHANNELS = 8;

rt::Ref<SoundChannel> Sound::reusedChannel(std::uint32_t voice, double lengthMs,
                                           const rt::Ref<SoundTransform>& transform) {
    auto& spare = state.spareChannels;
    for (std::size_t i = 0; i < spare.size(); ++i) {
        // A count of 1 means only the pool still holds the channel: neither the platform, as a
        // playing voice, nor any script.
        if (spare[i]->refCount() != 1) continue;
        if (spare[i]->hasListeners()) {
            // Listening for a sound that can never end: let it go.
            spare.erase(spare.begin() + std::ptrdiff_t(i--));
            continue;
        }
        spare[i]->restart(voice, lengthMs, transform);
        return spare[i];
    }
    auto channel = rt::make<SoundChannel>(voice, lengthMs, transform);
    // Only the first SPARE_CHANNELS fresh channels join the pool; channels made after that are
    // never reused.
    if (spare.size() < SPARE_CHANNELS) {
        spare.reserve(SPARE_CHANNELS);
        spare.push_back(channel);
    }
    return channel;
}

Sound::~Sound() = default;

void Sound::construct(const rt::Ref<net::URLRequest>& stream, const rt::Ref<rt::Object>&, bool) {
    if (stream) load(stream);
}

void Sound::load(const rt::Ref<net::URLRequest>& stream) {
    // Earlier data is cleared first, so a reload with a null request or an empty url leaves
    // nothing loaded.
    _data = nullptr;
    _url = stream ? stream->url : "";
    if (_url.empty()) return;
    auto& c = state.decoded;
    auto it = c.find(_url);
    if (it != c.end()) {
        _data = it->second;
        return;
    }
    std::string error;
    _data = codec::WavDecoder::decodeFile(_url, error);
    // A failure is cached as null too, so the file is neither decoded nor reported again until
    // clearCache.
    c[_url] = _data;
    if (!_data) NME_LOAD_FAILED("sound", _url, error);
}

rt::Ref<SoundChannel> Sound::play(double startTime, int loops, const rt::Ref<SoundTransform>& transform) {
    if (!_data) return nullptr;
    auto& p = core::Platform::get();
    // Without a transform, the sound plays at full volume, centred.
    double volume = transform ? transform->volume : 1, pan = transform ? transform->pan : 0;
    std::uint32_t voice = p.mixer().play(_data, startTime, loops, volume, pan);
    // A voice of 0 means the mixer had none free.
    if (!voice) return nullptr;
    auto channel = reusedChannel(voice, _data->lengthMs(), transform);
    // While the voice plays the platform holds the channel, which keeps its count above 1 and so
    // keeps it out of reuse.
    p.addChannel(voice, channel);
    return channel;
}

void Sound::clearCache() { state.decoded.clear(); }

}  // namespace nme::media
