#pragma once

#include "Surface.h"

namespace assetgen {

// Console buttons sit 20 pixels apart on a dark bar: light icons on a transparent square.
constexpr int kConsoleIcon = 16;

void paintPlayIcon(Surface& target);
void paintPauseIcon(Surface& target);
void paintStepIcon(Surface& target);
void paintDebugIcon(Surface& target);
void paintOutputIcon(Surface& target);

// The console multiplies its logo onto white and then inverts everything, so the logo is drawn
// in dark tones that come out light on the console's dark overlay.
constexpr int kConsoleLogoWidth = 144;
constexpr int kConsoleLogoHeight = 48;
void paintConsoleLogo(Surface& target);

// The engine's splash logo.
constexpr int kPreloaderWidth = 96;
constexpr int kPreloaderHeight = 32;
void paintPreloader(Surface& target);

}  // namespace assetgen
