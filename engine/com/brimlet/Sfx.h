#pragma once
// A sound effect: one sound, loaded once and shared, played, looped, stopped and resumed with its
// own volume and pan, combined with the volume and pan of its type.

#include <map>
#include <string>
#include <vector>

#include "nme/events/Event.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundTransform.h"
#include "rt/Reflect.h"

namespace com::brimlet {

class Sfx : public rt::Object {
    BRIM_CLASS(Sfx, rt::Object)
public:
    Sfx() = default;
    ~Sfx() override;
    // `source` is an asset id or a platform Sound; a null source raises "Invalid source Sound.".
    void construct(const rt::Dynamic& source, const rt::Function& complete = nullptr);

    // Called at the end of every pass.
    rt::Function complete;

    // Seconds.
    virtual double get_length() const;
    virtual double get_position() const;
    virtual bool get_playing() const { return _channel != nullptr; }
    virtual std::string set_type(const std::string& value);
    virtual std::string get_type() const { return _type; }
    virtual double set_pan(double value);
    virtual double get_pan() const { return _pan; }
    virtual double set_volume(double value);
    virtual double get_volume() const { return _volume; }
    virtual void removePlaying();
    virtual void addPlaying();
    virtual void onComplete(const rt::Ref<nme::events::Event>& event);
    virtual void resume();
    virtual bool stop();
    virtual void loop(double volume = 1, double pan = 0);
    virtual void play(double volume = 1, double pan = 0);

    static double getVolume(const std::string& type);
    static double getPan(const std::string& type);
    static void setVolume(const std::string& type, double volume);
    static void setPan(const std::string& type, double pan);

private:
    bool _looping = false;
    double _position = 0;  // milliseconds, where resume continues
    rt::Ref<nme::media::SoundTransform> _transform;
    rt::Ref<nme::media::SoundChannel> _channel;
    rt::Ref<nme::media::Sound> _sound;
    double _filteredPan = 0;
    double _filteredVol = 0;
    double _pan = 0;
    double _volume = 1;
    std::string _type;

    // Engine-wide state in one struct; the static names refer into it.
    struct State {
        // Loaded sounds: by asset id, or by class name for a source given as a Sound.
        std::map<std::string, rt::Ref<nme::media::Sound>> _sounds;
        // Per type, the sounds of that type that are playing, in the order they started.
        std::map<std::string, std::vector<rt::Ref<Sfx>>> _typePlaying;
        // Per type whose volume or pan was ever set, that volume and pan.
        std::map<std::string, rt::Ref<nme::media::SoundTransform>> _typeTransforms;
    };
    BRIM_STATE;
    static inline std::map<std::string, rt::Ref<nme::media::Sound>>& _sounds = state._sounds;
    static inline std::map<std::string, std::vector<rt::Ref<Sfx>>>& _typePlaying = state._typePlaying;
    static inline std::map<std::string, rt::Ref<nme::media::SoundTransform>>& _typeTransforms = state._typeTransforms;

    // The type's settings, made on first use.
    static rt::Ref<nme::media::SoundTransform>& typeTransform(const std::string& type);
    // A copy: re-applying a setting may start or stop nothing, but must not walk a list that changes.
    static std::vector<rt::Ref<Sfx>> playingOf(const std::string& type);

    double filteredVolume() const;
    double filteredPan(double ownPan) const;
    void listen();
    // onComplete bound to this sound, made once: every play adds it and every stop removes it.
    const rt::Function& completeListener();
    rt::Function _completeListener;
};

}  // namespace com::brimlet
