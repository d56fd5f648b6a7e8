#pragma once
// The program's entry after start-up: registers the application, asks for the window and, once it
// exists, configures the stage and starts the game's Main.

#include <string>

#include "rt/Reflect.h"

class ApplicationMain : public rt::Object {
    BRIM_CLASS(ApplicationMain, rt::Object)
public:
    static void main();
    // A listed asset as a BitmapData (cached), Font or Sound (new on every call); null otherwise.
    static rt::Dynamic getAsset(const std::string& id);

private:
    static void onCreated();
};
