/*
 * Checks the SDL keyboard mapping: `flashKeyCode` turns SDL keycodes into numeric key codes, and
 * `charCodeFor` gives a key's character with or without shift.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "nme/backend/SdlKeyMap.h"

using nme::backend::charCodeFor;
using nme::backend::flashKeyCode;

TEST(KeyMap, SdlKeysToFlashCodes) {
    struct Case {
        int sdl, flash;
    } cases[] = {
        {SDLK_a, 65},          {SDLK_m, 77},         {SDLK_z, 90},          {SDLK_0, 48},
        {SDLK_9, 57},          {SDLK_F1, 112},       {SDLK_F12, 123},       {SDLK_F13, 124},
        {SDLK_F15, 126},       {SDLK_LEFT, 37},      {SDLK_UP, 38},         {SDLK_RIGHT, 39},
        {SDLK_DOWN, 40},       {SDLK_ESCAPE, 27},    {SDLK_LSHIFT, 16},     {SDLK_RSHIFT, 16},
        {SDLK_LCTRL, 17},      {SDLK_RCTRL, 17},     {SDLK_BACKQUOTE, 192}, {SDLK_KP_0, 96},
        {SDLK_KP_1, 97},       {SDLK_KP_9, 105},     {SDLK_KP_MULTIPLY, 106}, {SDLK_KP_PLUS, 107},
        {SDLK_KP_ENTER, 108},  {SDLK_KP_MINUS, 109}, {SDLK_KP_PERIOD, 110}, {SDLK_KP_DIVIDE, 111},
        {SDLK_BACKSPACE, 8},   {SDLK_TAB, 9},        {SDLK_RETURN, 13},     {SDLK_LGUI, 15},
        {SDLK_CAPSLOCK, 20},   {SDLK_SPACE, 32},     {SDLK_PAGEUP, 33},     {SDLK_PAGEDOWN, 34},
        {SDLK_END, 35},        {SDLK_HOME, 36},      {SDLK_INSERT, 45},     {SDLK_DELETE, 46},
        {SDLK_LEFTBRACKET, 219}, {SDLK_RIGHTBRACKET, 221},
        {SDLK_UNKNOWN, 0},     {SDLK_AUDIOPLAY, 0},
    };
    // `SDL_GetKeyName` labels each failing case.
    for (const auto& c : cases) EXPECT_EQ(flashKeyCode(c.sdl), c.flash) << SDL_GetKeyName(c.sdl);
}

TEST(KeyMap, CharactersFollowShift) {
    EXPECT_EQ(charCodeFor(SDLK_a, false), 'a');
    EXPECT_EQ(charCodeFor(SDLK_a, true), 'A');
    // With shift, a digit key gives its shifted symbol.
    EXPECT_EQ(charCodeFor(SDLK_1, true), '!');
    EXPECT_EQ(charCodeFor(SDLK_SPACE, false), ' ');
    // Keys without a character give 0.
    EXPECT_EQ(charCodeFor(SDLK_LEFT, false), 0);
}
