#pragma once

#include "rt/Reflect.h"

namespace nme::utils {

// A repeating timer: `run` is called every `periodMs` milliseconds on the main thread, between
// other events, from the first period after creation until `stop`. The platform keeps a running
// timer alive. A late timer fires once and keeps its rhythm from then on; it never bursts.
class Timer : public rt::Object {
    BRIM_CLASS(Timer, rt::Object)
public:
    Timer() = default;
    ~Timer() override;
    void construct(double periodMs);

    rt::Function run;

    void stop();
    bool running() const { return _running; }
    double period() const { return _period; }

    // Seconds since start-up on the platform clock, with sub-millisecond precision.
    static double stamp();

    // Scheduling state, kept by the platform.
    double due = 0;
    long long seq = 0;

private:
    double _period = 0;
    bool _running = false;
};

}  // namespace nme::utils
