#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nme/core/Backend.h"
#include "nme/core/InputEvent.h"
#include "nme/core/Mixer.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/JoystickEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TouchEvent.h"

namespace nme::utils {
class Timer;
}
namespace nme::media {
class SoundChannel;
}

namespace nme::core {

// The platform's core state, the same whatever the backend: the stage and the root sprite,
// timers, the frame schedule, the input queue, the mixer and the playing sound channels. One per
// process. Its backend is chosen once, when it is made: on first use, the one the program chose
// (chooseBackend: a program's start chooses the SDL window); tests install a headless one before
// that (HeadlessApp, reset). A reset of the process's state (rt::resetStatics) drops it.
// Everything here runs on the main thread.
class Platform {
public:
    // The current platform, or null before first use.
    static Platform* instance();
    // The current platform, made with the chosen backend when there is none. Errors when no
    // backend was chosen.
    static Platform& get();
    // The backend get() makes a platform with, for the rest of the process (a reset keeps it).
    static void chooseBackend(BackendFactory factory);
    // Drops the current platform (stage, timers, channels) and starts a fresh one on `backend`.
    static Platform& reset(std::unique_ptr<Backend> backend);
    // Drops the current platform; the next get() makes a new one.
    static void shutdown();

    explicit Platform(std::unique_ptr<Backend> backend);
    ~Platform();

    Backend& backend() { return *_backend; }

    const rt::Ref<display::Stage>& stage() const { return _stage; }
    const rt::Ref<display::Sprite>& current() const { return _current; }

    double nowMs() { return _backend->clockMs(); }
    double random();
    void seedRandom(std::uint64_t seed) { _rng.seed(seed); }

    // Lib::create: opens the backend's window, sizes the stage, calls `onCreated`, runs the loop.
    void create(const std::function<void()>& onCreated, int width, int height, double frameRate, int color,
                int flags, const std::string& title);
    void requestExit() { _exit = true; }
    bool exitRequested() const { return _exit; }
    void clearExit() { _exit = false; }

    void addTimer(const rt::Ref<utils::Timer>& t);
    void removeTimer(utils::Timer* t);

    // Queues a copy of an event from the backend; delivered by the next runDue. The queue's slots
    // outlive their events, so a joystick's axes are copied into room an earlier event left.
    void post(const InputEvent& e);
    // Runs everything due at `now`, in this order: queued input, finished sounds, then timers
    // and frames by due time (timers first on a tie). Errors from listeners leave through here.
    void runDue(double now);
    // The earliest time something is due: `now` while input waits, +inf when nothing is scheduled.
    double nextDue(double now);
    // When the next frame is due.
    double nextFrame() const { return _nextFrame; }
    // The next frame comes one frame period from now.
    void restartFrames() { _nextFrame = nowMs() + 1000.0 / _stage->get_frameRate(); }
    // Whether a frame was shown by the last runDue.
    bool framePresented() const { return _presented; }

    Mixer& mixer() { return *_mixer; }
    void addChannel(std::uint32_t voice, const rt::Ref<media::SoundChannel>& channel);
    void removeChannel(std::uint32_t voice);

    // Stage geometry. The stage size follows the scale mode: the window's size under NO_SCALE,
    // the size asked for at creation under SHOW_ALL (shown scaled, aspect kept, centred).
    void updateStageSize();
    void setFullScreen(bool on);
    // Where the stage lies in the window under the current scale mode.
    void viewport(double& scale, double& offsetX, double& offsetY);
    void windowToStage(double wx, double wy, double& sx, double& sy);
    int requestedWidth() const { return _requestedWidth; }
    int requestedHeight() const { return _requestedHeight; }

    void setCursorVisible(bool v);
    bool cursorVisible() const { return _cursorVisible; }

private:
    void deliver(const InputEvent& e);
    void deliverMouse(const InputEvent& e);
    void finishSounds();
    void fireFrame(double now);

    std::unique_ptr<Backend> _backend;
    rt::Ref<display::Stage> _stage;
    rt::Ref<display::Sprite> _current;
    std::vector<rt::Ref<utils::Timer>> _timers;
    long long _timerSeq = 0;
    double _nextFrame = 0;
    std::vector<InputEvent> _queue;  // its first _queued slots hold events
    std::size_t _queued = 0;
    std::vector<InputEvent> _spare;  // the last batch's slots, reused by the next
    std::unique_ptr<Mixer> _mixer;
    std::map<std::uint32_t, rt::Ref<media::SoundChannel>> _channels;
    // Entries of channels gone, for the next ones: a sound started asks for no memory.
    std::vector<std::map<std::uint32_t, rt::Ref<media::SoundChannel>>::node_type> _channelNodes;
    std::mt19937_64 _rng;
    bool _exit = false;
    bool _presented = false;
    bool _cursorVisible = true;
    int _requestedWidth = 0, _requestedHeight = 0;
    rt::WeakRef<display::DisplayObject> _mouseDownTarget;
    rt::Ref<events::MouseEvent> _mouseEvent;  // the last one sent, for the next (see deliverMouse)
    rt::Ref<events::KeyboardEvent> _keyEvent;  // likewise for keys and touches (see deliver)
    rt::Ref<events::TouchEvent> _touchEvent;
    rt::Ref<events::JoystickEvent> _joystickEvent;
    rt::Ref<events::Event> _completeEvent;  // a sound's end, likewise (see finishSounds)
    std::vector<std::uint32_t> _finished;   // the mixer's ended voices, taken in turn with its own list

    // The current platform; while one is dropped, there is none, so what it held sees no platform
    // as it goes.
    struct State {
        std::unique_ptr<Platform> current;
    };
    BRIM_STATE;
};

}  // namespace nme::core
