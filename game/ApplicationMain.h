#pragma once
// The program's entry after start-up: registers the application, asks for the window and, once it
// exists, configures the stage and starts the game's Main.

#include "rt/Reflect.h"

class ApplicationMain : public rt::Object {
    BRIM_CLASS(ApplicationMain, rt::Object)
public:
    static void main();

private:
    static void onCreated();
};
