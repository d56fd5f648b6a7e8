/*
 * Runs a program's frames, timers, input and sound ends on the main thread over a Backend, with
 * one Platform held in the process's reset state. get() builds it from the factory that
 * chooseBackend stored, and create() opens the window and hands control to the backend's run.
 * Backend input arrives through post into a reusable queue. runDue delivers that queue as stage
 * events, reports the voices the Mixer has ended to their SoundChannel, then fires timers and
 * enter-frame in due order, while nextDue gives the earliest time worth waking for. Event objects
 * and map nodes are reused when nothing else holds them.
 */
#include "nme/core/Platform.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "nme/events/JoystickEvent.h"
#include "nme/events/KeyboardEvent.h"
#include "nme/events/MouseEvent.h"
#include "nme/events/TouchEvent.h"
#include "nme/media/SoundChannel.h"
#include "nme/utils/Timer.h"
#include "rt/Error.h"

namespace nme::core {

// None until first use.
BRIM_STATE_START(Platform, 100) { return {}; }

Platform* Platform::instance() { return state.current.get(); }

namespace {
// Outside the reset state: a program chooses once, before its first use of the platform.
BackendFactory& chosenBackend() {
    static BackendFactory factory = nullptr;
    return factory;
}
}  // namespace

void Platform::chooseBackend(BackendFactory factory) { chosenBackend() = factory; }

Platform& Platform::get() {
    // Only the first call after start or shutdown builds a platform; later calls return that same
    // one.
    if (!state.current) {
        BackendFactory factory = chosenBackend();
        if (!factory) throw rt::Error("No platform backend was chosen: nme::Lib chooses one when it is linked in");
        state.current = std::make_unique<Platform>(factory());
    }
    return *state.current;
}

Platform& Platform::reset(std::unique_ptr<Backend> backend) {
    // The old platform is destroyed first, while state.current is null, so its teardown never sees
    // the new one.
    shutdown();
    state.current = std::make_unique<Platform>(std::move(backend));
    return *state.current;
}

void Platform::shutdown() {
    // Out of the state first: what the platform holds sees none while it goes.
    [[maybe_unused]] std::unique_ptr<Platform> old = std::move(state.current);
}

Platform::Platform(std::unique_ptr<Backend> backend)
    : _backend(std::move(backend)), _mixer(std::make_unique<Mixer>(_backend->audioRate())), _rng(1) {
    _stage = rt::make<display::Stage>();
    _current = rt::make<display::Sprite>();
    _finished.reserve(Mixer::MAX_VOICES);  // it trades buffers with the mixer's, which has as much
    int w = 0, h = 0;
    _backend->windowSize(w, h);
    _requestedWidth = w;
    _requestedHeight = h;
    // The stage starts at the window's size; create later sets it by the scale mode.
    _stage->setStageSize(w, h);
    _stage->addChild(_current);
    _channelNodes.reserve(8);  // room for the entries of the channels a game has going at once
    // This has to come after the stage is made, since it reads the stage's frame rate.
    restartFrames();
}

Platform::~Platform() {
    // The device first: its thread mixes from our mixer.
    _backend.reset();
    _channels.clear();
    _timers.clear();
    // No events on the way out: the containers' destructors clear their children's back links.
    _current = nullptr;
    _stage = nullptr;
}

// Returns a value uniform in [0, 1) from the platform's own generator.
double Platform::random() { return std::uniform_real_distribution<double>(0.0, 1.0)(_rng); }

void Platform::create(const std::function<void()>& onCreated, int width, int height, double frameRate, int color,
                      int flags, const std::string& title) {
    _exit = false;
    // Refused before a window opens.
    _stage->set_frameRate(frameRate);
    // Sizes below 1 are raised to 1.
    _requestedWidth = std::max(1, width);
    _requestedHeight = std::max(1, height);
    _backend->open(*this, _requestedWidth, _requestedHeight, flags, title);
    _stage->set_color(color);
    // Sizes the stage by the scale mode now that the window exists; this may queue a resize.
    updateStageSize();
    _queued = 0;  // the resize of opening is not news to the application
    // The first frame comes one period after the window opens, not one period after construction.
    restartFrames();
    if (onCreated) onCreated();
    // Also after an exit asked for in the callback: the loop closes the window on its way out.
    _backend->run(*this);
}

void Platform::post(const InputEvent& e) {
    // Slots past _queued hold stale events kept only for their storage, so the queue grows only
    // beyond its largest burst.
    if (_queued < _queue.size())
        _queue[_queued] = e;
    else
        _queue.push_back(e);
    ++_queued;
}

void Platform::addTimer(const rt::Ref<utils::Timer>& t) {
    // The first run comes one period after adding. seq rises with each add, so runDue runs timers
    // due at the same moment in the order they were added.
    t->due = nowMs() + t->period();
    t->seq = ++_timerSeq;
    _timers.push_back(t);
}

void Platform::removeTimer(utils::Timer* t) {
    // Only the first entry for that timer is removed.
    auto it = std::find_if(_timers.begin(), _timers.end(), [t](const rt::Ref<utils::Timer>& x) { return x.get() == t; });
    if (it != _timers.end()) _timers.erase(it);
}

void Platform::addChannel(std::uint32_t voice, const rt::Ref<media::SoundChannel>& channel) {
    // A spare node is reused only for a new voice; a voice already present, or an empty spare
    // list, goes through operator[], which may allocate.
    if (_channelNodes.empty() || _channels.count(voice)) {
        _channels[voice] = channel;
        return;
    }
    auto node = std::move(_channelNodes.back());
    _channelNodes.pop_back();
    node.key() = voice;
    node.mapped() = channel;
    _channels.insert(std::move(node));
}

void Platform::removeChannel(std::uint32_t voice) {
    if (auto node = _channels.extract(voice)) {
        node.mapped() = nullptr;  // may release the channel
        // The emptied node is kept for addChannel.
        _channelNodes.push_back(std::move(node));
    }
}

double Platform::nextDue(double now) {
    // Queued input is due at once.
    if (_queued > 0) return now;
    double due = _nextFrame;
    for (const auto& t : _timers) due = std::min(due, t->due);
    std::int64_t frames = _mixer->framesUntilNextEnd();
    // Converts output frames to ms: 4410 frames at 44100 is 100 ms from now.
    if (frames >= 0) due = std::min(due, now + double(frames) * 1000.0 / _mixer->outputRate());
    return due;
}

void Platform::runDue(double now) {
    _presented = false;
    // Without a device the mixer is caught up to the clock first, so voices that have ended by now
    // are in its finished list before finishSounds reads it.
    if (!_backend->audioDevice()) _mixer->advanceToMs(now);
    // Only what is queued now: events posted by listeners wait for the next round. The two
    // buffers trade places, so steady input allocates nothing.
    if (_queued > 0) {
        // batch takes the spare buffer and swaps it with the queue. Posts made by listeners then
        // land in the emptied buffer starting from slot 0, while n, read before _queued resets,
        // bounds the old batch.
        std::vector<InputEvent> batch = std::move(_spare);
        const std::size_t n = _queued;
        batch.swap(_queue);
        _queued = 0;
        for (std::size_t i = 0; i < n; ++i) deliver(batch[i]);
        _spare = std::move(batch);
    }
    finishSounds();
    for (;;) {
        utils::Timer* next = nullptr;
        // Picks the earliest due timer, breaking ties by the lower seq.
        for (const auto& t : _timers)
            if (t->due <= now && (!next || t->due < next->due || (t->due == next->due && t->seq < next->seq)))
                next = t.get();
        // A timer runs only when it is due no later than the next frame, so it goes first on a
        // tie; otherwise the frame runs first.
        if (next && next->due <= _nextFrame) {
            // Keeps the timer alive in case its own run removes it.
            rt::Ref<utils::Timer> keep(next);
            // Rescheduled before it runs, so an error leaving `run` leaves the schedule sound.
            double due = next->due + next->period();
            // Missed periods are skipped instead of run in a burst: with period 100, due 1000 and
            // now 1250, the candidate 1100 is already past, so the next due is 1350.
            next->due = due > now ? due : now + next->period();
            if (next->run) next->run.call({});
            // Each run is followed by a rescan, because a run may add, remove or reschedule
            // timers.
            continue;
        }
        if (_nextFrame <= now) {
            double due = _nextFrame + 1000.0 / _stage->get_frameRate();
            // Frames follow the same rule: at 50 fps with the next frame at 1000, now 1010 gives
            // 1020, while now 1030 gives 1050.
            _nextFrame = due > now ? due : now + 1000.0 / _stage->get_frameRate();
            fireFrame(now);
            continue;
        }
        // Leaves once neither a timer nor a frame is due at `now`.
        break;
    }
}

void Platform::fireFrame(double) {
    events::EventDispatcher::broadcastEnterFrame();
    _backend->present(*_stage);
    _presented = true;
}

void Platform::finishSounds() {
    // Taken out while listeners run: one may play a sound that ends at once and come back here.
    std::vector<std::uint32_t> finished = std::move(_finished);
    // takeFinished empties `finished` and swaps it with the mixer's list, so both lists keep their
    // reserved capacity.
    _mixer->takeFinished(finished);
    for (std::uint32_t voice : finished) {
        auto it = _channels.find(voice);
        if (it == _channels.end()) continue;  // stopped meanwhile
        // The map entry's node is kept for reuse before the event goes out.
        auto node = _channels.extract(it);
        rt::Ref<media::SoundChannel> channel = std::move(node.mapped());
        _channelNodes.push_back(std::move(node));
        channel->markComplete();
        // The last one sent again, unless a listener kept it.
        if (_completeEvent && _completeEvent->refCount() == 1)
            _completeEvent->reuse(events::Event::SOUND_COMPLETE, false, false);
        else
            _completeEvent = rt::make<events::Event>(events::Event::SOUND_COMPLETE);
        // A refCount of 1 above means only _completeEvent held the last event, so it was reset and
        // is sent again; otherwise a listener kept it and a new one was made.
        const rt::Ref<events::Event> ev = _completeEvent;
        channel->dispatchEvent(ev);
        // During dispatch _completeEvent and `ev` both hold the event, so a count of 2 afterwards
        // means no listener kept it, and releaseTarget is called.
        if (ev->refCount() == 2) ev->releaseTarget();
    }
    // The buffer goes back for the next call; it still holds this call's ids until takeFinished
    // clears it.
    _finished = std::move(finished);
}

void Platform::viewport(double& scale, double& offsetX, double& offsetY) {
    int ww = 0, wh = 0;
    _backend->windowSize(ww, wh);
    scale = 1;
    offsetX = offsetY = 0;
    // Under NO_SCALE the stage is drawn unscaled at the window's origin.
    if (_stage->get_scaleMode() == display::StageScaleMode::NO_SCALE) return;
    double sw = _stage->get_stageWidth(), sh = _stage->get_stageHeight();
    // An empty stage or window keeps the identity mapping, which also avoids dividing by zero.
    if (sw <= 0 || sh <= 0 || ww <= 0 || wh <= 0) return;
    // Fits the stage inside the window with its aspect kept and centred: a window of 800×600 and a
    // stage of 400×400 give scale 1.5, offsetX 100 and offsetY 0.
    scale = std::min(ww / sw, wh / sh);
    offsetX = (ww - sw * scale) / 2;
    offsetY = (wh - sh * scale) / 2;
}

void Platform::windowToStage(double wx, double wy, double& sx, double& sy) {
    double scale, ox, oy;
    viewport(scale, ox, oy);
    // Inverts viewport: with the numbers above, window x 400 maps to stage x 200.
    sx = (wx - ox) / scale;
    sy = (wy - oy) / scale;
}

void Platform::updateStageSize() {
    int w = _requestedWidth, h = _requestedHeight;
    // Under NO_SCALE the stage takes the window's size; otherwise it takes the requested size.
    if (_stage->get_scaleMode() == display::StageScaleMode::NO_SCALE) _backend->windowSize(w, h);
    // An unchanged size posts nothing.
    if (w == _stage->get_stageWidth() && h == _stage->get_stageHeight()) return;
    _stage->setStageSize(w, h);
    InputEvent e;
    e.kind = InputEvent::Kind::WindowResize;
    e.width = -1;  // the stage changed; the window did not
    post(e);
}

// The backend resizes the window at once, so the stage can follow within the same call.
void Platform::setFullScreen(bool on) {
    _backend->setFullScreen(*this, on);
    updateStageSize();
}

void Platform::setCursorVisible(bool v) {
    _cursorVisible = v;
    _backend->setCursorVisible(v);
}

void Platform::deliver(const InputEvent& e) {
    using K = InputEvent::Kind;
    // The local reference keeps the stage alive while listeners run.
    const rt::Ref<display::Stage> stage = _stage;
    switch (e.kind) {
        case K::KeyDown:
        case K::KeyUp: {
            const std::string& type =
                e.kind == K::KeyDown ? events::KeyboardEvent::KEY_DOWN : events::KeyboardEvent::KEY_UP;
            // The last event is sent again when no listener kept it, as for the pointer.
            if (_keyEvent && _keyEvent->refCount() == 1) {
                _keyEvent->reuse(type, true, false);
                auto& k = *_keyEvent;
                k.charCode = e.charCode;
                k.keyCode = e.code;
                k.keyLocation = 0;
                k.ctrlKey = e.ctrl;
                k.altKey = e.alt;
                k.shiftKey = e.shift;
            } else {
                _keyEvent = rt::make<events::KeyboardEvent>(type, true, false, e.charCode, e.code, 0, e.ctrl, e.alt,
                                                            e.shift);
            }
            const rt::Ref<events::KeyboardEvent> ev = _keyEvent;
            stage->dispatchEvent(ev);
            // Two references, the cached one and `ev`, mean no listener kept the event.
            if (ev->refCount() == 2) ev->releaseTarget();
            break;
        }
        case K::MouseMove:
        case K::MouseDown:
        case K::MouseUp:
        case K::MouseWheel:
            deliverMouse(e);
            break;
        case K::TouchBegin:
        case K::TouchMove:
        case K::TouchEnd: {
            double sx, sy;
            // Touches use the same window-to-stage mapping as the mouse, and both local and stage
            // coordinates are given in stage coordinates.
            windowToStage(e.x, e.y, sx, sy);
            const std::string& type = e.kind == K::TouchBegin ? events::TouchEvent::TOUCH_BEGIN
                                      : e.kind == K::TouchMove ? events::TouchEvent::TOUCH_MOVE
                                                               : events::TouchEvent::TOUCH_END;
            if (_touchEvent && _touchEvent->refCount() == 1) {
                _touchEvent->reuse(type, true, false);
                auto& t = *_touchEvent;
                t.touchPointID = e.id;
                // Every touch is sent as not primary.
                t.isPrimaryTouchPoint = false;
                t.localX = sx;
                t.localY = sy;
            } else {
                _touchEvent = rt::make<events::TouchEvent>(type, true, false, e.id, false, sx, sy);
            }
            const rt::Ref<events::TouchEvent> ev = _touchEvent;
            ev->stageX = sx;
            ev->stageY = sy;
            stage->dispatchEvent(ev);
            if (ev->refCount() == 2) ev->releaseTarget();
            break;
        }
        case K::JoyAxisMove:
        case K::JoyBallMove:
        case K::JoyHatMove:
        case K::JoyButtonDown:
        case K::JoyButtonUp: {
            const std::string& type = e.kind == K::JoyAxisMove     ? events::JoystickEvent::AXIS_MOVE
                                      : e.kind == K::JoyBallMove   ? events::JoystickEvent::BALL_MOVE
                                      : e.kind == K::JoyHatMove    ? events::JoystickEvent::HAT_MOVE
                                      : e.kind == K::JoyButtonDown ? events::JoystickEvent::BUTTON_DOWN
                                                                   : events::JoystickEvent::BUTTON_UP;
            if (_joystickEvent && _joystickEvent->refCount() == 1) {
                _joystickEvent->reuse(type, false, false);
                auto& j = *_joystickEvent;
                j.device = e.device;
                j.id = e.id;
                j.x = e.x;
                j.y = e.y;
                j.z = 0;
            } else {
                _joystickEvent = rt::make<events::JoystickEvent>(type, false, false, e.device, e.id, e.x, e.y, 0);
            }
            const rt::Ref<events::JoystickEvent> ev = _joystickEvent;
            // The axis values are copied on every event, whether the event object is reused or
            // new.
            ev->axis = e.axis;
            stage->dispatchEvent(ev);
            if (ev->refCount() == 2) ev->releaseTarget();
            break;
        }
        case K::WindowResize: {
            // From the backend (the window changed), the stage follows it under NO_SCALE; from
            // the platform itself (width -1) the stage has already changed.
            if (e.width >= 0) {
                int w = _requestedWidth, h = _requestedHeight;
                if (stage->get_scaleMode() == display::StageScaleMode::NO_SCALE) _backend->windowSize(w, h);
                // Under SHOW_ALL the stage keeps the requested size, so a window resize that
                // leaves the stage unchanged sends no RESIZE.
                if (w == stage->get_stageWidth() && h == stage->get_stageHeight()) break;
                stage->setStageSize(w, h);
            }
            // A new event object is made each time, unlike for input events.
            stage->dispatchEvent(rt::make<events::Event>(events::Event::RESIZE));
            break;
        }
        case K::FocusIn:
            stage->dispatchEvent(rt::make<events::Event>(events::Event::ACTIVATE));
            break;
        case K::FocusOut:
            stage->dispatchEvent(rt::make<events::Event>(events::Event::DEACTIVATE));
            break;
    }
}

void Platform::deliverMouse(const InputEvent& e) {
    using K = InputEvent::Kind;
    const rt::Ref<display::Stage> stage = _stage;
    double sx, sy;
    windowToStage(e.x, e.y, sx, sy);
    stage->setMouse(sx, sy);
    display::DisplayObject* hit = stage->hitTarget(sx, sy);
    // When nothing is hit, the stage itself is the target.
    rt::Ref<display::DisplayObject> target(hit ? hit : stage.get());
    auto send = [&](const std::string& type, const rt::Ref<display::DisplayObject>& to, bool down) {
        // Local coordinates come from the inverse of the target's concatenated transform.
        display::Affine inv = to->concatenatedAffine().inverse();
        // The last event is sent again when no listener kept it: a moving pointer sends one a frame.
        if (_mouseEvent && _mouseEvent->refCount() == 1) {
            _mouseEvent->reuse(type, true, false);
            auto& m = *_mouseEvent;
            m.localX = inv.mapX(sx, sy);
            m.localY = inv.mapY(sx, sy);
            m.ctrlKey = e.ctrl;
            m.altKey = e.alt;
            m.shiftKey = e.shift;
            m.buttonDown = down;
            m.delta = e.delta;
        } else {
            _mouseEvent = rt::make<events::MouseEvent>(type, true, false, inv.mapX(sx, sy), inv.mapY(sx, sy), e.ctrl,
                                                       e.alt, e.shift, down, e.delta);
        }
        const rt::Ref<events::MouseEvent> ev = _mouseEvent;
        ev->stageX = sx;
        ev->stageY = sy;
        to->dispatchEvent(ev);
        if (ev->refCount() == 2) ev->releaseTarget();
    };
    switch (e.kind) {
        case K::MouseMove:
            send(events::MouseEvent::MOUSE_MOVE, target, false);
            break;
        case K::MouseDown:
            // The pressed object is remembered through a WeakRef until the release.
            _mouseDownTarget.reset(target.get());
            send(events::MouseEvent::MOUSE_DOWN, target, true);
            break;
        case K::MouseUp: {
            send(events::MouseEvent::MOUSE_UP, target, false);
            // A click needs the press and the release on the same object.
            if (_mouseDownTarget.get() == target.get()) send(events::MouseEvent::CLICK, target, false);
            // It is cleared after every release, so the next press starts fresh.
            _mouseDownTarget.reset();
            break;
        }
        case K::MouseWheel:
            send(events::MouseEvent::MOUSE_WHEEL, target, false);
            break;
        default:
            break;
    }
}

}  // namespace nme::core
