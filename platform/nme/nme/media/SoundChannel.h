#pragma once

#include <cstdint>

#include "nme/events/EventDispatcher.h"
#include "nme/media/SoundTransform.h"

namespace nme::media {

// One playing of a Sound. SOUND_COMPLETE is dispatched on it, on the main thread between other
// events, when the sound has played to its end. The platform keeps a playing channel alive.
class SoundChannel : public events::EventDispatcher {
    BRIM_CLASS(SoundChannel, events::EventDispatcher)
public:
    SoundChannel() = default;
    ~SoundChannel() override;
    void construct(std::uint32_t voice, double lengthMs, const rt::Ref<SoundTransform>& transform);
    // A channel nobody holds any more, made a new one for another voice.
    void restart(std::uint32_t voice, double lengthMs, const rt::Ref<SoundTransform>& transform);

    // Milliseconds into the sound; after stop or completion, where it ended.
    double get_position() const;
    void stop();
    // A copy of the transform in use; setting one applies it at once.
    rt::Ref<SoundTransform> get_soundTransform() const;
    void set_soundTransform(const rt::Ref<SoundTransform>& t);

    bool playing() const { return _playing; }
    // The platform, when the voice has ended: the channel stops and SOUND_COMPLETE follows.
    void markComplete();

private:
    std::uint32_t _voice = 0;
    bool _playing = false;
    double _length = 0;
    double _finalPosition = 0;
    double _volume = 1, _pan = 0;
};

}  // namespace nme::media
