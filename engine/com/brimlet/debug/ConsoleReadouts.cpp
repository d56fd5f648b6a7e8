// The console's readouts: frame rate, timings, memory, entity count and the debug read-out.

#include "com/brimlet/debug/Console.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Point.h"
#include "nme/system/System.h"
#include "nme/text/TextField.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace com::brimlet::debug {


// Rebuilds the frame rate, the four timings and memory in one reused string, each field set only
// when its text changed.
void Console::updateFPSRead() {
    if (!_enabled) return;
    // Built in place: the readouts are made every frame.
    std::string& s = _readText;
    s = "FPS: ";
    s += rt::intToString(rt::toInt(Brim::frameRate));
    setText(*_fpsReadText, s);
    s = "Update: ";
    s += rt::floatToString(Brim::_updateTime);
    s += "ms\nRender: ";
    s += rt::floatToString(Brim::_renderTime);
    s += "ms";
    setText(*_fpsInfoText0, s);
    s = "Game: ";
    s += rt::floatToString(Brim::_gameTime);
    s += "ms\nSystem: ";
    s += rt::floatToString(Brim::_systemTime);
    s += "ms";
    setText(*_fpsInfoText1, s);
    const double megabytes = nme::system::System::totalMemory() / 1024 / 1024;
    s = "Mem: ";
    // Rounded to two decimals: 12.3456 MB gives floor(1234.56 + 0.5) = 1235, shown as 12.35.
    s += rt::floatToString(rt::toInt(std::floor(megabytes * 100 + 0.5)) / 100.0);
    s += "MB";
    setText(*_memReadText, s);
}

void Console::updateEntityCount() {
    if (!_enabled) return;
    setText(*_entReadText, rt::intToString(Brim::_scene->get_count()) + " Entities");
}

void Console::updateDebugRead() {
    if (!_enabled) return;
    // At least 480 pixels wide the read-out uses 16-point text, narrower 8.
    const bool wideLayout = wide();
    const auto& camera = *Brim::camera;
    // With no screen the mouse counts as at the screen's origin.
    const int mouseX = Brim::screen ? Brim::screen->get_mouseX() : 0;
    const int mouseY = Brim::screen ? Brim::screen->get_mouseY() : 0;
    // Built in place: the read-out is made every frame.
    std::string& s = _debugText;
    s = "Mouse: ";
    // The mouse's world position: the camera plus the screen-relative mouse, cut to whole numbers.
    s += rt::intToString(rt::toInt(camera.x + mouseX));
    s += ", ";
    s += rt::intToString(rt::toInt(camera.y + mouseY));
    s += "\nCamera: ";
    s += rt::floatToString(camera.x);
    s += ", ";
    s += rt::floatToString(camera.y);
    const int selected = SELECT_LIST.length();
    // Several selected entities show only their count; exactly one shows its class name and its
    // watched properties.
    if (selected > 1) {
        s += "\n\nSelected: ";
        s += rt::intToString(selected);
    }
    if (selected == 1) {
        const rt::Ref<Entity>& e = *SELECT_LIST.begin();
        s += "\n\n- ";
        s += e->className();
        s += " -\n";
        for (const std::string& name : WATCH_LIST) {
            rt::Dynamic value = rt::getProperty(rt::Dynamic(e), name);
            // A watched property that reads as null is left out.
            if (value.isNull()) continue;
            s += "\n";
            s += name;
            s += ": ";
            s += value.toString();
        }
    }
    setText(*_debReadText1, s);
    _debReadText1->setTextFormat(format(wideLayout ? 16 : 8));
    // At least as wide as the header above it, with 4 pixels to spare past its text.
    _debReadText1->set_width(std::max(_debReadText0->get_width(), _debReadText1->get_textWidth() + 4));
    _debReadText1->set_height(_debReadText1->get_y() + _debReadText1->get_textHeight() + 4);
    // Its height sets its top, so the read-out stays anchored to the window's bottom as the text
    // grows.
    _debRead->set_y(rt::toInt(get_height() - _debReadText1->get_height()));
    // Drawn again only when its size changed: an unchanged drawing is composited from what was
    // kept of it, a drawing made anew is taken again.
    auto& g = *_debRead->get_graphics();
    // Header width, body width 20 pixels past the text, and a body height running from 20 pixels
    // down to the window's bottom.
    const double back[3] = {_debReadText0->get_width(), _debReadText1->get_width() + 20,
                            get_height() - _debRead->get_y() - 20};
    // A version other than the recorded one means the drawing changed since, so matching sizes
    // alone do not skip the redraw.
    if (g.version() == _debBackVersion && std::equal(back, back + 3, _debBack)) return;
    g.clear();
    g.beginFill(0x000000, 0.75);
    g.drawRect(0, 0, back[0], 20);
    g.drawRect(0, 20, back[1], back[2]);
    std::copy(back, back + 3, _debBack);
    _debBackVersion = g.version();
}

}  // namespace com::brimlet::debug
