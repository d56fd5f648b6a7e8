#pragma once

#include <atomic>
#include <cstdint>

namespace nme::core {
class Mixer;
}

namespace nme::backend {

// The audio output device, pulling 16-bit stereo from the platform's mixer on SDL's audio
// thread. Without a device the program says so in one line and sound plays silently against the
// clock; the sound libraries' own complaints are kept off the terminal.
class SdlAudio {
public:
    // Opens the default device, paused.
    SdlAudio();
    ~SdlAudio();
    SdlAudio(const SdlAudio&) = delete;
    SdlAudio& operator=(const SdlAudio&) = delete;

    bool open() const { return _device != 0; }
    // The device's output rate (44100 without one).
    int rate() const { return _rate; }
    // The device pulls from `mixer` (until stop), which must outlive it.
    void start(core::Mixer& mixer);
    void stop();

private:
    static void callback(void* user, std::uint8_t* stream, int len);

    std::uint32_t _device = 0;
    int _rate = 44100;
    std::atomic<core::Mixer*> _mixer{nullptr};
};

}  // namespace nme::backend
