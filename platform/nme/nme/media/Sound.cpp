#include "nme/media/Sound.h"

#include <cstdio>
#include <map>

#include "nme/backend/Platform.h"
#include "nme/media/WavDecoder.h"

namespace nme::media {

BRIM_REFLECT(Sound, "nme.media.Sound") {
    r.property("length", &Sound::get_length)
        .property("url", &Sound::get_url)
        .method("load", &Sound::load)
        .method("play", &Sound::play, {0.0, 0, rt::Dynamic()})
        .constructor<rt::Ref<net::URLRequest>, rt::Ref<rt::Object>, bool>({rt::Dynamic(), rt::Dynamic(), false});
}

namespace {
std::map<std::string, std::shared_ptr<const PcmData>>& cache() {
    static std::map<std::string, std::shared_ptr<const PcmData>> c;
    return c;
}
}  // namespace

Sound::~Sound() = default;

void Sound::construct(const rt::Ref<net::URLRequest>& stream, const rt::Ref<rt::Object>&, bool) {
    if (stream) load(stream);
}

void Sound::load(const rt::Ref<net::URLRequest>& stream) {
    _data = nullptr;
    _url = stream ? stream->url : "";
    if (_url.empty()) return;
    auto& c = cache();
    auto it = c.find(_url);
    if (it != c.end()) {
        _data = it->second;
        return;
    }
    std::string error;
    _data = WavDecoder::decodeFile(_url, error);
    if (_data) c[_url] = _data;
    else std::fprintf(stderr, "Sound: cannot load %s: %s\n", _url.c_str(), error.c_str());
}

rt::Ref<SoundChannel> Sound::play(double startTime, int loops, const rt::Ref<SoundTransform>& transform) {
    if (!_data) return nullptr;
    auto& p = backend::Platform::get();
    double volume = transform ? transform->volume : 1, pan = transform ? transform->pan : 0;
    std::uint32_t voice = p.mixer().play(_data, startTime, loops, volume, pan);
    if (!voice) return nullptr;
    auto channel = rt::make<SoundChannel>(voice, _data->lengthMs(), transform);
    p.addChannel(voice, channel);
    return channel;
}

void Sound::clearCache() { cache().clear(); }

}  // namespace nme::media
