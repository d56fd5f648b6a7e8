#include "nme/backend/SdlAudio.h"

#include <SDL.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstring>

#include "nme/core/Mixer.h"

namespace nme::backend {

namespace {

void ignoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA reports every step of a failed open on standard error (nine lines on a machine without
// a sound card) through a handler a program may replace. SDL loads the same library; replacing
// the handler there first keeps those lines out, and our one line says what matters.
void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    static const bool done = [] {
        void* lib = ::dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return false;
        // Kept loaded: SDL opens it by the same name and so gets this handler.
        auto set = reinterpret_cast<SetHandler>(::dlsym(lib, "snd_lib_error_set_handler"));
        if (set) set(&ignoreAlsaMessage);
        return set != nullptr;
    }();
    (void)done;
}

}  // namespace

SdlAudio::SdlAudio() {
    quietAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "No audio (%s): sound plays silently\n", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &SdlAudio::callback;
    want.userdata = this;
    _device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (_device) _rate = have.freq;
    else std::fprintf(stderr, "No audio device (%s): sound plays silently\n", SDL_GetError());
}

SdlAudio::~SdlAudio() {
    if (_device) SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudio::start(core::Mixer& mixer) {
    if (!_device) return;
    _mixer.store(&mixer);
    SDL_PauseAudioDevice(_device, 0);
}

void SdlAudio::stop() {
    if (_device) SDL_PauseAudioDevice(_device, 1);
    _mixer.store(nullptr);
}

void SdlAudio::callback(void* user, std::uint8_t* stream, int len) {
    auto* self = static_cast<SdlAudio*>(user);
    core::Mixer* m = self->_mixer.load();
    if (m) m->mix(reinterpret_cast<std::int16_t*>(stream), len / 4);
    else std::memset(stream, 0, std::size_t(len));
}

}  // namespace nme::backend
