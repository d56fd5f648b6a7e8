/*
 * Sfx wraps one sound with its own volume and pan, which are combined with a per-type volume and
 * pan from a static table to give the values applied to the playing channel. play, loop and resume
 * start a channel, register the instance in the static per-type playing list, and listen for the
 * sound's completion. stop undoes all three and saves the position for resume. Completion either
 * replays a looping sound or stops it, and then calls the user callback. Sounds are cached in a
 * static table keyed by asset id or by class name, and setVolume and setPan on a type reapply to
 * every playing instance of that type.
 */
#include "com/brimlet/Sfx.h"

#include <algorithm>

#include "com/brimlet/Brim.h"
#include "nme/events/Event.h"
#include "nme/installer/Assets.h"
#include "nme/media/Sound.h"
#include "nme/media/SoundChannel.h"
#include "nme/media/SoundTransform.h"
#include "rt/Array.h"
#include "rt/DynamicObject.h"

namespace com::brimlet {

using nme::media::Sound;
using nme::media::SoundChannel;
using nme::media::SoundTransform;

BRIM_REFLECT(Sfx, "com.brimlet.Sfx") {
    r.field("_looping", &Sfx::_looping)
        .field("_position", &Sfx::_position)
        .field("_transform", &Sfx::_transform, rt::readOnly)
        .field("_channel", &Sfx::_channel, rt::readOnly)
        .field("_sound", &Sfx::_sound)
        .field("_filteredPan", &Sfx::_filteredPan)
        .field("_filteredVol", &Sfx::_filteredVol)
        .field("_pan", &Sfx::_pan)
        .field("_volume", &Sfx::_volume)
        .field("_type", &Sfx::_type, rt::readOnly)
        .field("complete", &Sfx::complete)
        .property("length", &Sfx::get_length)
        .property("position", &Sfx::get_position)
        .property("playing", &Sfx::get_playing)
        .property("type", &Sfx::get_type, &Sfx::set_type)
        .property("pan", &Sfx::get_pan, &Sfx::set_pan)
        .property("volume", &Sfx::get_volume, &Sfx::set_volume)
        .method("removePlaying", &Sfx::removePlaying)
        .method("addPlaying", &Sfx::addPlaying)
        .method("onComplete", &Sfx::onComplete)
        .method("resume", &Sfx::resume)
        .method("stop", &Sfx::stop)
        .method("loop", &Sfx::loop, {1.0, 0.0})
        .method("play", &Sfx::play, {1.0, 0.0})
        .staticField("_sounds", &Sfx::_sounds)
        .staticField("_typePlaying", &Sfx::_typePlaying, rt::readOnly)  // kept by play and stop
        .staticField("_typeTransforms", &Sfx::_typeTransforms, rt::readOnly)
        .staticMethod("getVolume", &Sfx::getVolume)
        .staticMethod("getPan", &Sfx::getPan)
        .staticMethod("setVolume", &Sfx::setVolume)
        .staticMethod("setPan", &Sfx::setPan)
        .constructor<rt::Dynamic, rt::Function>({rt::Dynamic()});
}

BRIM_STATE_START(Sfx, 100) { return {}; }

Sfx::~Sfx() = default;

void Sfx::construct(const rt::Dynamic& source, const rt::Function& done) {
    _position = 0;
    _pan = 0;
    _volume = 1;
    _transform = rt::make<SoundTransform>();
    _type = "";
    // A null source throws. A source that is neither a string nor a Sound leaves _sound empty, so
    // play, loop and resume do nothing.
    if (source.isNull()) throw rt::Error("Invalid source Sound.");
    if (source.isString()) {
        // The asset table reports an unknown id itself and gives nothing; the sound then stays
        // silent.
        _sound = nme::installer::Assets::getSound(source.asString());
        _sounds[source.asString()] = _sound;
    } else if (auto given = source.as<Sound>()) {
        // Sound objects are cached by class name, so the first instance of a class wins and later
        // instances of that class reuse it.
        rt::Ref<Sound>& cached = _sounds[given->className()];
        if (!cached) cached = given;
        _sound = cached;
    }
    complete = done;
}

// ---- Playback ------------------------------------------------------------------------------------

void Sfx::play(double volume, double pan) {
    if (!_sound) return;  // no sound to play: stays silent and stopped
    // Stopping first takes the instance off the playing list and drops its listener, so a restart
    // never leaves a second entry or listener.
    if (_channel) stop();
    _pan = Brim::clamp(pan, -1, 1);
    _volume = volume < 0 ? 0 : volume;
    // The type settings are folded in here. For example, type pan 0.5 plus own pan 0.8 clamps to
    // 1.
    _filteredPan = filteredPan(_pan);
    _filteredVol = filteredVolume();
    _transform->pan = _filteredPan;
    _transform->volume = _filteredVol;
    _channel = _sound->play(0, 0, _transform);
    // If the channel cannot be made, nothing is registered and the instance stays stopped.
    if (_channel) {
        addPlaying();
        listen();
    }
    _position = 0;
    _looping = false;
}

void Sfx::loop(double volume, double pan) {
    play(volume, pan);
    // play has just reset _looping to false, so the flag is set afterwards.
    if (_sound) _looping = true;
}

bool Sfx::stop() {
    if (!_channel) return false;
    rt::Ref<Sfx> keep(this);  // the playing list may hold the last reference
    // _channel is emptied before teardown, so the instance already reads as stopped. The channel's
    // position is then saved for resume.
    rt::Ref<SoundChannel> channel = std::move(_channel);
    removePlaying();
    _position = channel->get_position();
    channel->removeEventListener(nme::events::Event::SOUND_COMPLETE, completeListener());
    channel->stop();
    return true;
}

void Sfx::resume() {
    if (!_sound) return;
    // This uses the existing transform as it stands, so the filtered values are not recomputed.
    // _position is reset because get_position reads the channel while one exists.
    _channel = _sound->play(_position, 0, _transform);
    if (_channel) {
        addPlaying();
        listen();
    }
    _position = 0;
}

void Sfx::listen() { _channel->addEventListener(nme::events::Event::SOUND_COMPLETE, completeListener()); }

const rt::Function& Sfx::completeListener() {
    // The bound function is made once and cached, so removeEventListener receives the same
    // function that addEventListener got.
    if (!_completeListener) _completeListener = rt::Function::bind(this, &Sfx::onComplete);
    return _completeListener;
}

void Sfx::onComplete(const rt::Ref<nme::events::Event>&) {
    rt::Ref<Sfx> keep(this);
    // _channel is still set at completion, so loop's play stops it cleanly before starting again.
    // The complete callback runs after every pass, looping ones included.
    if (_looping) loop(_volume, _pan);
    else stop();
    _position = 0;
    if (complete) complete();
}

// The sound reports milliseconds, which are turned into seconds here.
double Sfx::get_length() const { return _sound ? _sound->get_length() / 1000 : 0; }

// While playing, this reads the live channel. Otherwise it gives the saved position, which is 0
// after completion or resume.
double Sfx::get_position() const { return (_channel ? _channel->get_position() : _position) / 1000; }

// ---- Volume, pan and type ------------------------------------------------------------------------

double Sfx::filteredVolume() const {
    double v = getVolume(_type) * _volume;
    return v < 0 ? 0 : v;
}

double Sfx::filteredPan(double ownPan) const { return Brim::clamp(getPan(_type) + ownPan, -1, 1); }

// With no channel the clamped value is returned but not stored. While playing, _volume is stored
// even when the filtered volume is unchanged, and the channel is only touched when it changes.
double Sfx::set_volume(double value) {
    if (value < 0) value = 0;
    if (!_channel) return value;
    _volume = value;
    double filtered = filteredVolume();
    if (filtered == _filteredVol) return value;
    _transform->volume = _filteredVol = filtered;
    _channel->set_soundTransform(_transform);
    return _volume;
}

double Sfx::set_pan(double value) {
    value = Brim::clamp(value, -1, 1);
    if (!_channel) return value;
    double filtered = filteredPan(value);
    if (filtered == _filteredPan) return value;
    _pan = value;
    _transform->pan = _filteredPan = filtered;
    _channel->set_soundTransform(_transform);
    return _pan;
}

std::string Sfx::set_type(const std::string& value) {
    if (value == _type) return value;
    // While playing, the instance moves from the old type's list to the new one, then pan and
    // volume are reapplied under the new type's settings.
    if (_channel) {
        removePlaying();
        _type = value;
        addPlaying();
        set_pan(_pan);
        set_volume(_volume);
    } else {
        _type = value;
    }
    return value;
}

// There is one entry per channel, because play stops any current channel first. removePlaying
// removes only the first match.
void Sfx::addPlaying() { _typePlaying[_type].emplace_back(this); }

void Sfx::removePlaying() {
    auto list = _typePlaying.find(_type);
    if (list == _typePlaying.end()) return;
    auto& v = list->second;
    auto it = std::find(v.begin(), v.end(), this);
    if (it != v.end()) v.erase(it);
}

// ---- Per-type volume and pan ---------------------------------------------------------------------

double Sfx::getVolume(const std::string& type) {
    auto it = _typeTransforms.find(type);
    // A type that has never been set reports volume 1 and pan 0.
    return it == _typeTransforms.end() ? 1 : it->second->volume;
}

double Sfx::getPan(const std::string& type) {
    auto it = _typeTransforms.find(type);
    return it == _typeTransforms.end() ? 0 : it->second->pan;
}

rt::Ref<SoundTransform>& Sfx::typeTransform(const std::string& type) {
    rt::Ref<SoundTransform>& t = _typeTransforms[type];
    // The transform is created on first use, so setting a type's volume also gives it the default
    // pan of 0, and the reverse.
    if (!t) t = rt::make<SoundTransform>();
    return t;
}

std::vector<rt::Ref<Sfx>> Sfx::playingOf(const std::string& type) {
    auto it = _typePlaying.find(type);
    // A copy is returned, so the caller's loop walks a snapshot even if the list changes while it
    // runs.
    return it == _typePlaying.end() ? std::vector<rt::Ref<Sfx>>() : it->second;
}

void Sfx::setVolume(const std::string& type, double volume) {
    typeTransform(type)->volume = volume < 0 ? 0 : volume;
    // Each playing sound passes its reported volume back through set_volume, so the new type
    // factor reaches its channel.
    for (const rt::Ref<Sfx>& s : playingOf(type)) s->set_volume(s->get_volume());
}

void Sfx::setPan(const std::string& type, double pan) {
    typeTransform(type)->pan = Brim::clamp(pan, -1, 1);
    // Pan is reapplied the same way, through each sound's own set_pan.
    for (const rt::Ref<Sfx>& s : playingOf(type)) s->set_pan(s->get_pan());
}

}  // namespace com::brimlet
