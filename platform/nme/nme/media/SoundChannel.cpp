/*
 * Tracks one play of a sound by its mixer voice. While playing, position and transform changes go
 * to the platform's mixer. Once stopped or completed, the channel answers from its own saved end
 * position.
 */
#include "nme/media/SoundChannel.h"

#include "nme/core/Platform.h"

namespace nme::media {

BRIM_REFLECT(SoundChannel, "nme.media.SoundChannel") {
    r.property("position", &SoundChannel::get_position)
        .property("soundTransform", &SoundChannel::get_soundTransform, &SoundChannel::set_soundTransform)
        .method("stop", &SoundChannel::stop);
}

SoundChannel::~SoundChannel() = default;

void SoundChannel::construct(std::uint32_t voice, double lengthMs, const rt::Ref<SoundTransform>& transform) {
    _voice = voice;
    _length = lengthMs;
    _playing = true;
    if (transform) {
        _volume = transform->volume;
        _pan = transform->pan;
    }
}

// construct sets volume and pan only when given a transform, so these resets keep a pooled channel
// from carrying them over from its last play.
void SoundChannel::restart(std::uint32_t voice, double lengthMs, const rt::Ref<SoundTransform>& transform) {
    _finalPosition = 0;
    _volume = 1;
    _pan = 0;
    construct(voice, lengthMs, transform);
}

double SoundChannel::get_position() const {
    if (_playing)
        if (auto* p = core::Platform::instance()) {
            double ms = p->mixer().positionMs(_voice);
            // A negative position from the mixer falls back to the saved one.
            if (ms >= 0) return ms;
        }
    return _finalPosition;
}

void SoundChannel::stop() {
    // A second stop, or a stop after completion, changes nothing.
    if (!_playing) return;
    // Read before _playing is cleared, since get_position asks the mixer only while playing.
    _finalPosition = get_position();
    _playing = false;
    if (auto* p = core::Platform::instance()) {
        p->mixer().stop(_voice);
        p->removeChannel(_voice);  // may release this channel: nothing below touches it
    }
}

rt::Ref<SoundTransform> SoundChannel::get_soundTransform() const { return rt::make<SoundTransform>(_volume, _pan); }

void SoundChannel::set_soundTransform(const rt::Ref<SoundTransform>& t) {
    if (!t) return;
    _volume = t->volume;
    _pan = t->pan;
    if (_playing)
        if (auto* p = core::Platform::instance()) p->mixer().setTransform(_voice, _volume, _pan);
}

void SoundChannel::markComplete() {
    _playing = false;
    // A channel that played to its end reports the full length as its final position.
    _finalPosition = _length;
}

}  // namespace nme::media
