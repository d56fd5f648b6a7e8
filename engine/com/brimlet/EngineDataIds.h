#pragma once
// The one table of the files the engine ships (EngineData.h serves them). It depends on nothing,
// so the tool that makes the files names them from this same table.

namespace com::brimlet::enginedata {

struct File {
    const char* id;    // the asset id, which is also its path under the engine's folder
    const char* kind;  // as in the asset table: "image" or "font"
};

inline constexpr const char* FONT = "font/04B_03__.ttf";
inline constexpr const char* CONSOLE_DEBUG = "gfx/debug/console_debug.png";
inline constexpr const char* CONSOLE_LOGO = "gfx/debug/console_logo.png";
inline constexpr const char* CONSOLE_OUTPUT = "gfx/debug/console_output.png";
inline constexpr const char* CONSOLE_PAUSE = "gfx/debug/console_pause.png";
inline constexpr const char* CONSOLE_PLAY = "gfx/debug/console_play.png";
inline constexpr const char* CONSOLE_STEP = "gfx/debug/console_step.png";

inline constexpr File FILES[] = {
    {CONSOLE_DEBUG, "image"}, {CONSOLE_LOGO, "image"}, {CONSOLE_OUTPUT, "image"}, {CONSOLE_PAUSE, "image"},
    {CONSOLE_PLAY, "image"},  {CONSOLE_STEP, "image"}, {FONT, "font"},
};

}  // namespace com::brimlet::enginedata
