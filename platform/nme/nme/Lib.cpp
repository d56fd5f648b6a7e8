/*
 * A static layer over the process-wide core::Platform, where each call forwards to the platform.
 * Registering the SDL backend factory during static initialisation lets Lib::create open a real
 * window unless a headless platform was installed first.
 */
#include "nme/Lib.h"

#include <cmath>

#include "nme/backend/SdlBackend.h"
#include "nme/core/Platform.h"

namespace nme {

namespace {
// A program that starts through Lib gets a real window; tests install a headless platform first.
[[maybe_unused]] const bool kBackendChosen = (core::Platform::chooseBackend(&backend::SdlBackend::make), true);
}  // namespace

void Lib::setPackage(const std::string&, const std::string&, const std::string&, const std::string&) {}

void Lib::create(const std::function<void()>& onCreated, int width, int height, double frameRate, int color,
                 int flags, const std::string& title, const rt::Ref<display::BitmapData>&) {
    core::Platform::get().create(onCreated, width, height, frameRate, color, flags, title);
}

const rt::Ref<display::Sprite>& Lib::current() { return core::Platform::get().current(); }

const rt::Ref<display::Stage>& Lib::stage() { return core::Platform::get().stage(); }

// Floors the platform clock, so 1234.9 ms reads as 1234, while stamp keeps the fraction and gives
// 1.2349 seconds.
double Lib::getTimer() { return std::floor(core::Platform::get().nowMs()); }

double Lib::stamp() { return core::Platform::get().nowMs() / 1000.0; }

double Lib::random() { return core::Platform::get().random(); }

}  // namespace nme
