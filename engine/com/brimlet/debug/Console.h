#pragma once
// The on-screen debug console. Only what the engine core calls exists so far: creation, the
// per-step update and the log and watch entry points; the console itself comes with its own work.

#include "rt/Array.h"

namespace com::brimlet::debug {

class Console : public rt::Object {
    BRIM_CLASS(Console, rt::Object)
public:
    Console() = default;

    virtual void update() {}
    virtual void log(const rt::Ref<rt::Array>& data) { (void)data; }
    virtual void watch(const rt::Ref<rt::Array>& names) { (void)names; }
};

}  // namespace com::brimlet::debug
