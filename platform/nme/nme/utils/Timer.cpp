#include "nme/utils/Timer.h"

#include <cmath>

#include "nme/core/Platform.h"

namespace nme::utils {

BRIM_REFLECT(Timer, "nme.utils.Timer") {
    r.field("run", &Timer::run).method("stop", &Timer::stop).staticMethod("stamp", &Timer::stamp).constructor<double>();
}

Timer::~Timer() = default;

void Timer::construct(double periodMs) {
    // At least a millisecond, so a late loop can never spin on one timer.
    _period = std::isfinite(periodMs) && periodMs >= 1 ? periodMs : 1;
    _running = true;
    core::Platform::get().addTimer(rt::Ref<Timer>(this));
}

void Timer::stop() {
    if (!_running) return;
    _running = false;
    if (auto* p = core::Platform::instance()) p->removeTimer(this);
}

double Timer::stamp() { return core::Platform::get().nowMs() / 1000.0; }

}  // namespace nme::utils
