#include "com/brimlet/debug/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Mask.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/debug/ConsoleAssets.h"
#include "com/brimlet/debug/LayerList.h"
#include "com/brimlet/utils/Input.h"
#include "com/brimlet/utils/Key.h"
#include "nme/display/Bitmap.h"
#include "nme/display/BitmapData.h"
#include "nme/display/BlendMode.h"
#include "nme/display/Sprite.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/ColorTransform.h"
#include "nme/geom/Matrix.h"
#include "nme/geom/Point.h"
#include "nme/geom/Rectangle.h"
#include "nme/system/System.h"
#include "nme/text/TextField.h"
#include "nme/text/TextFormat.h"
#include "nme/text/TextFormatAlign.h"
#include "rt/Numbers.h"

namespace com::brimlet::debug {

using nme::display::Bitmap;
using nme::display::BitmapData;
using nme::display::Sprite;
using nme::geom::Rectangle;
using nme::text::TextField;
using nme::text::TextFormat;
using utils::Input;
using utils::Key;

BRIM_REFLECT(Console, "com.brimlet.debug.Console") {
    // By name the console's own state reads as it is. What it keeps in step with its display tree,
    // the stage, the engine and its own lists (the lists, the layout worked out at enable, the
    // display objects, the state flags) refuses writes: `paused` and `debug` are the ways to
    // change them. The rest is checked.
    r.field("WATCH_LIST", &Console::WATCH_LIST, rt::readOnly)
        .field("SELECT_LIST", &Console::SELECT_LIST, rt::readOnly)
        .field("SCREEN_LIST", &Console::SCREEN_LIST, rt::readOnly)
        .field("ENTITY_LIST", &Console::ENTITY_LIST, rt::readOnly)
        .field("LAYER_LIST", &Console::LAYER_LIST, rt::readOnly)
        .field("LOG", &Console::LOG)
        .field("_logLines", &Console::_logLines, rt::readOnly)
        .field("_entRect", &Console::_entRect, rt::checked([](Console&, const rt::Ref<Rectangle>& v) {
                   if (!v) throw rt::Error("com.brimlet.debug.Console._entRect must be a Rectangle");
               }))
        .field("_entSelect", &Console::_entSelect, rt::readOnly)
        .field("_entScreen", &Console::_entScreen, rt::readOnly)
        .field("_bmpLogo", &Console::_bmpLogo, rt::readOnly)
        .field("_butStep", &Console::_butStep, rt::readOnly)
        .field("_butPause", &Console::_butPause, rt::readOnly)
        .field("_butPlay", &Console::_butPlay, rt::readOnly)
        .field("_butOutput", &Console::_butOutput, rt::readOnly)
        .field("_butDebug", &Console::_butDebug, rt::readOnly)
        .field("_butRead", &Console::_butRead, rt::readOnly)
        .field("_debReadText1", &Console::_debReadText1, rt::readOnly)
        .field("_debReadText0", &Console::_debReadText0, rt::readOnly)
        .field("_debRead", &Console::_debRead, rt::readOnly)
        .field("_entReadText", &Console::_entReadText, rt::readOnly)
        .field("_entRead", &Console::_entRead, rt::readOnly)
        .field("_logScroll", &Console::_logScroll, rt::checked([](Console&, const double& v) {
                   // NaN fails both tests.
                   if (!(v >= 0 && v <= 1)) throw rt::Error("com.brimlet.debug.Console._logScroll must be in 0..1");
               }))
        .field("_logBarGlobal", &Console::_logBarGlobal, rt::readOnly)
        .field("_logBar", &Console::_logBar, rt::readOnly)
        .field("_logHeight", &Console::_logHeight, rt::readOnly)
        .field("_logReadText1", &Console::_logReadText1, rt::readOnly)
        .field("_logReadText0", &Console::_logReadText0, rt::readOnly)
        .field("_logRead", &Console::_logRead, rt::readOnly)
        .field("_layerList", &Console::_layerList, rt::readOnly)
        .field("_memReadText", &Console::_memReadText, rt::readOnly)
        .field("_fpsInfoText1", &Console::_fpsInfoText1, rt::readOnly)
        .field("_fpsInfoText0", &Console::_fpsInfoText0, rt::readOnly)
        .field("_fpsInfo", &Console::_fpsInfo, rt::readOnly)
        .field("_fpsReadText", &Console::_fpsReadText, rt::readOnly)
        .field("_fpsRead", &Console::_fpsRead, rt::readOnly)
        .field("_back", &Console::_back, rt::readOnly)
        .field("_format", &Console::_format, rt::checked([](Console&, const rt::Ref<TextFormat>& v) {
                   if (!v) throw rt::Error("com.brimlet.debug.Console._format must be a TextFormat");
               }))
        .field("_sprite", &Console::_sprite, rt::readOnly)
        .field("_panning", &Console::_panning)
        .field("_dragging", &Console::_dragging)
        .field("_selecting", &Console::_selecting)
        .field("_scrolling", &Console::_scrolling)
        .field("_debug", &Console::_debug, rt::readOnly)
        .field("_paused", &Console::_paused, rt::readOnly)
        .field("_enabled", &Console::_enabled, rt::readOnly)
        .field("toggleKey", &Console::toggleKey)
        .property("width", &Console::get_width)
        .property("height", &Console::get_height)
        .property("debug", &Console::get_debug, &Console::set_debug)
        .property("paused", &Console::get_paused, &Console::set_paused)
        .property("visible", &Console::get_visible, &Console::set_visible)
        .method("format", &Console::format, {16, 0xFFFFFF, "left"})
        .method("updateButtons", &Console::updateButtons)
        .method("updateEntityCount", &Console::updateEntityCount)
        .method("updateDebugRead", &Console::updateDebugRead)
        .method("updateFPSRead", &Console::updateFPSRead)
        .method("updateLog", &Console::updateLog)
        .method("renderEntities", &Console::renderEntities)
        .method("updateEntityLists", &Console::updateEntityLists, {true})
        .method("updateKeyPanning", &Console::updateKeyPanning)
        .method("updateKeyMoving", &Console::updateKeyMoving)
        .method("updateScrolling", &Console::updateScrolling)
        .method("startScrolling", &Console::startScrolling)
        .method("selectAll", &Console::selectAll)
        .method("selectEntities", &Console::selectEntities)
        .method("updateSelection", &Console::updateSelection)
        .method("startSelection", &Console::startSelection)
        .method("setCamera", &Console::setCamera)
        .method("panCamera", &Console::panCamera)
        .method("updatePanning", &Console::updatePanning)
        .method("startPanning", &Console::startPanning)
        .method("moveSelected", &Console::moveSelected)
        .method("updateDragging", &Console::updateDragging)
        .method("startDragging", &Console::startDragging)
        .method("stepFrame", &Console::stepFrame)
        .method("update", &Console::update)
        .method("onResize", &Console::onResize)
        .method("enable", &Console::enable)
        .method("watch", &Console::watchValue)
        .method("log", &Console::logValue)
        .method("traceLog", &Console::traceLog)
        .method("init", &Console::init)
        .constructor<>();
}

namespace {

// Skips an unchanged text, so a readout that did not change is not laid out again.
void setText(TextField& field, const std::string& text) {
    if (field.get_text() != text) field.set_text(text);
}

void setSelectable(std::initializer_list<TextField*> fields, bool value) {
    for (TextField* f : fields) f->set_selectable(value);
}

void place(nme::display::DisplayObject& o, double x, double y) {
    o.set_x(x);
    o.set_y(y);
}

void size(TextField& f, double w, double h) {
    f.set_width(w);
    f.set_height(h);
}

// The bitmap's own rectangle in its own pixels; a button without an image has none to hover.
bool mouseOver(const Bitmap& button) {
    const auto& data = button.get_bitmapData();
    if (!data) return false;
    const double x = button.get_mouseX(), y = button.get_mouseY();
    return x >= 0 && y >= 0 && x < data->get_width() && y < data->get_height();
}

bool held(int key) { return Input::check(key); }

// The frozen game drawn again after a change; nothing without an engine.
void renderGame() {
    if (Brim::engine) Brim::engine->render();
}

double fullScaleX() { return Brim::screen ? Brim::screen->fullScaleX : 1; }
double fullScaleY() { return Brim::screen ? Brim::screen->fullScaleY : 1; }

}  // namespace

Console::Console() = default;
Console::~Console() = default;

void Console::construct() {
    init();
    Input::define("_ARROWS", rt::make<rt::Array>(rt::Args{Key::RIGHT, Key::LEFT, Key::DOWN, Key::UP}));
}

void Console::init() {
    // A second set of display objects would leave the first on the stage, out of the console's reach.
    if (_enabled) throw rt::Error("Console.init cannot run once the console is enabled");
    toggleKey = 192;
    _sprite = rt::make<Sprite>();
    _format = rt::make<TextFormat>(consoleFontName(), 8, 0xFFFFFF);
    _back = rt::make<Bitmap>();
    _fpsRead = rt::make<Sprite>();
    _fpsReadText = rt::make<TextField>();
    _fpsInfo = rt::make<Sprite>();
    _fpsInfoText0 = rt::make<TextField>();
    _fpsInfoText1 = rt::make<TextField>();
    _memReadText = rt::make<TextField>();
    _layerList = rt::make<LayerList>();
    _logRead = rt::make<Sprite>();
    _logReadText0 = rt::make<TextField>();
    _logReadText1 = rt::make<TextField>();
    _logScroll = 0;
    _logLines = 33;
    _entRead = rt::make<Sprite>();
    _entReadText = rt::make<TextField>();
    _debRead = rt::make<Sprite>();
    _debReadText0 = rt::make<TextField>();
    _debReadText1 = rt::make<TextField>();
    _butRead = rt::make<Sprite>();
    _entScreen = rt::make<Sprite>();
    _entSelect = rt::make<Sprite>();
    _entRect = rt::make<Rectangle>(0, 0, 0, 0);
    LOG.clear();
    LAYER_LIST = rt::make<rt::Array>();
    ENTITY_LIST = rt::make<rt::Array>();
    SCREEN_LIST.clear();
    SELECT_LIST.clear();
    WATCH_LIST.clear();
    WATCH_LIST.add("x");
    WATCH_LIST.add("y");
    WATCH_LIST.add("layer");
}

int Console::get_width() const { return Brim::windowWidth; }
int Console::get_height() const { return Brim::windowHeight; }

rt::Ref<TextFormat> Console::format(int size, int color, const std::string& align) {
    _format->size = size;
    _format->color = color;
    using nme::text::TextFormatAlign;
    for (const std::string* name :
         {&TextFormatAlign::LEFT, &TextFormatAlign::RIGHT, &TextFormatAlign::CENTER, &TextFormatAlign::JUSTIFY})
        if (align == *name) _format->align = *name;
    return _format;
}

// ---- Set-up, show and hide ----------------------------------------------------------------------

void Console::enable() {
    if (_enabled) return;
    // The overlay goes on the engine's stage, which exists once the engine is on screen.
    if (!Brim::stage) throw rt::Error("Console.enable needs a running Engine: create the Engine first.");
    try {
        auto image = [](const char* id) { return rt::make<Bitmap>(consoleImage(id)); };
        _bmpLogo = image("gfx/debug/console_logo.png");
        _butDebug = image("gfx/debug/console_debug.png");
        _butOutput = image("gfx/debug/console_output.png");
        _butPlay = image("gfx/debug/console_play.png");
        _butPause = image("gfx/debug/console_pause.png");
        _butStep = image("gfx/debug/console_step.png");
    } catch (...) {
        // Left off, silently: a later enable tries again.
        return;
    }
    _enabled = true;
    Brim::stage->addChild(_sprite);
    const bool wideLayout = wide();
    const int w = get_width(), h = get_height();

    _sprite->addChild(_back);

    _sprite->addChild(_entScreen);
    _entScreen->addChild(_entSelect);

    _sprite->addChild(_entRead);
    _entRead->addChild(_entReadText);
    _entReadText->set_defaultTextFormat(format(16, 0xFFFFFF, "right"));
    size(*_entReadText, 100, 20);
    _entRead->get_graphics()->beginFill(0x000000, 0.5);
    _entRead->get_graphics()->drawRoundRect(0, -20, _entReadText->get_width() + 40, 40, 20, 20);

    _sprite->addChild(_fpsRead);
    _fpsRead->addChild(_fpsReadText);
    _fpsReadText->set_defaultTextFormat(format(16));
    size(*_fpsReadText, 70, 20);
    place(*_fpsReadText, 2, 1);
    _fpsRead->get_graphics()->beginFill(0x000000, 0.75);
    _fpsRead->get_graphics()->drawRoundRect(-20, -20, wideLayout ? 220 : 120, 40, 20, 20);

    if (wideLayout) _sprite->addChild(_fpsInfo);
    _fpsInfo->addChild(_fpsInfoText0);
    _fpsInfo->addChild(_fpsInfoText1);
    _fpsInfoText0->set_defaultTextFormat(format(8, 0xAAAAAA));
    _fpsInfoText1->set_defaultTextFormat(format(8, 0xAAAAAA));
    size(*_fpsInfoText0, 60, 20);
    size(*_fpsInfoText1, 60, 20);
    place(*_fpsInfoText1, 60, 0);
    _fpsInfo->set_x(75);

    _fpsRead->addChild(_memReadText);
    _memReadText->set_defaultTextFormat(format(16));
    size(*_memReadText, 110, 20);
    place(*_memReadText, 2, _fpsInfo->get_height() + 2);
    _memReadText->set_embedFonts(true);

    _sprite->addChild(_logRead);
    _logRead->addChild(_logReadText0);
    _logRead->addChild(_logReadText1);
    _logReadText0->set_defaultTextFormat(format(16));
    place(*_logReadText0, 2, 3);
    size(*_logReadText0, 80, 20);
    _logReadText0->set_selectable(false);
    _logReadText0->set_text("OUTPUT:");
    _logReadText1->set_defaultTextFormat(format(wideLayout ? 16 : 8));
    _logReadText1->set_width(w);

    _logHeight = h - 60;
    _logBar = rt::make<Rectangle>(8, 24, 16, _logHeight - 8);
    _logBarGlobal = _logBar->clone();
    _logBarGlobal->y += 40;
    // At least none: a window too low for one line shows none.
    _logLines = std::max(0, rt::toInt(_logHeight / (wideLayout ? 16.5 : 8.5)));

    _sprite->addChild(_debRead);
    _debRead->addChild(_debReadText0);
    _debRead->addChild(_debReadText1);
    _debReadText0->set_defaultTextFormat(format(16));
    place(*_debReadText0, 2, 3);
    size(*_debReadText0, 80, 20);
    _debReadText0->set_selectable(false);
    _debReadText1->set_defaultTextFormat(format(8));
    place(*_debReadText1, 2, 24);
    size(*_debReadText1, 160, rt::toInt(h / 4.0));
    _debReadText0->set_text("DEBUG:");
    _debRead->set_y(h - (_debReadText1->get_y() + _debReadText1->get_height()));

    _sprite->addChild(_butRead);
    _butRead->addChild(_butDebug);
    _butRead->addChild(_butOutput);
    _butRead->addChild(_butPlay);
    _butRead->addChild(_butPause);
    _butRead->addChild(_butStep);
    _butPlay->set_x(20);
    _butPause->set_x(20);
    _butStep->set_x(40);
    updateButtons();
    _butRead->get_graphics()->beginFill(0x000000, 0.75);
    _butRead->get_graphics()->drawRoundRect(-20, -20, 100, 40, 20, 20);

    set_debug(true);
    Brim::stage->addEventListener(nme::events::Event::RESIZE, rt::Function::bind(this, &Console::onResize));
    onResize(nullptr);
    set_paused(false);

    rt::WeakRef<Console> self(this);
    rt::setTraceFunction([self](const rt::Dynamic& value, const rt::PosInfo& pos) {
        if (Console* console = self.get()) console->traceFromPlatform(value, pos);
        else rt::defaultTrace(value, pos);
    });

    LOG.push_back("-- Brimlet v" + Brim::VERSION + " --");
    if (_enabled && _sprite->get_visible()) updateLog();
}

void Console::onResize(const rt::Ref<nme::events::Event>&) {
    if (!_enabled) return;
    const int w = get_width(), h = get_height();
    // A window of no size (minimised) has no overlay to build; the next resize builds it.
    if (w > 0 && h > 0) {
        if (const auto& old = _back->get_bitmapData()) old->dispose();
        auto back = Brim::createBitmap(w, h, true, int(0xFFFFFFFF));
        _back->set_bitmapData(back);
        const auto& logo = _bmpLogo ? _bmpLogo->get_bitmapData() : nullptr;
        if (logo && logo->get_width() > 0 && logo->get_height() > 0) {
            auto& m = *Brim::matrix;
            m.identity();
            m.tx = std::max(0.0, (back->get_width() - logo->get_width()) * 0.5);
            m.ty = std::max(0.0, (back->get_height() - logo->get_height()) * 0.5);
            m.scale(std::min(1.0, double(w) / back->get_width()), std::min(1.0, double(h) / back->get_height()));
            back->draw(logo, Brim::matrix, nullptr, nme::display::BlendMode::MULTIPLY);
        }
        back->draw(back, nullptr, nullptr, nme::display::BlendMode::INVERT);
        back->colorTransform(back->get_rect(), rt::make<nme::geom::ColorTransform>(1, 1, 1, 0.5));
    }
    updateLog();
}

bool Console::set_paused(bool value) {
    if (!_enabled) return false;
    _paused = value;
    if (Brim::engine) Brim::engine->paused = value;
    _back->set_visible(value);
    _entScreen->set_visible(value);
    _layerList->set_visible(value);
    _butRead->set_visible(value);
    if (value) {
        if (_debug) set_debug(true);
        else updateLog();
    } else {
        _debRead->set_visible(false);
        _logRead->set_visible(true);
        updateLog();
        ENTITY_LIST->clear();
        SCREEN_LIST.clear();
        SELECT_LIST.clear();
    }
    return _paused;
}

bool Console::set_debug(bool value) {
    if (!_enabled) return false;
    _debug = value;
    _debRead->set_visible(value);
    _layerList->set_visible(value);
    _logRead->set_visible(!value);
    if (value) updateEntityLists();
    else updateLog();
    renderEntities();
    return _debug;
}

bool Console::get_visible() const { return _sprite->get_visible(); }

bool Console::set_visible(bool value) {
    _sprite->set_visible(value);
    if (_enabled && value) updateLog();
    return _sprite->get_visible();
}

bool Console::showsLog() const { return _enabled && _sprite->get_visible(); }

// ---- The step and the button bar ----------------------------------------------------------------

void Console::update() {
    if (!_enabled) return;
    const int w = get_width(), h = get_height();
    _entRead->set_x(w - _entReadText->get_width());
    _layerList->set_x(w - _layerList->get_width() - 20);
    _layerList->set_y((h - _layerList->get_height()) * 0.5);

    if (_butRead->get_visible()) updateButtons();

    if (!_paused) {
        updateFPSRead();
        updateEntityCount();
    } else if (!_debug) {
        if (_scrolling) updateScrolling();
        else if (Input::mousePressed) startScrolling();
    } else if (Brim::engine && !Brim::engine->paused) {
        updateEntityLists(Brim::_scene->get_count() != ENTITY_LIST->get_length());
        renderEntities();
        updateFPSRead();
        updateEntityCount();
        updateDebugRead();
    } else {
        const int mx = Input::get_mouseFlashX(), my = Input::get_mouseFlashY();
        if (Input::mousePressed && my > 20 && (mx > _debReadText1->get_width() || my < _debRead->get_y())) {
            if (held(Key::SHIFT)) {
                if (!SELECT_LIST.isEmpty()) startDragging();
                else startPanning();
            } else {
                startSelection();
            }
        }
        if (!Input::mousePressed) {
            if (_selecting) updateSelection();
            if (_dragging) updateDragging();
            if (_panning) updatePanning();
        }
        if (Input::pressed(Key::A)) selectAll();
        if (held(Key::SHIFT)) {
            if (!SELECT_LIST.isEmpty() && Input::pressed("_ARROWS")) updateKeyMoving();
            if (SELECT_LIST.isEmpty() && Input::check("_ARROWS")) updateKeyPanning();
        }
        _layerList->update();
        updateDebugRead();
    }

    if (Input::pressed(toggleKey)) set_paused(!_paused);
}

void Console::updateButtons() {
    if (!_enabled) return;
    const double left = _fpsInfo->get_x() + _fpsInfo->get_width();
    _butRead->set_x(left + rt::toInt((_entRead->get_x() - left) * 0.5) - 30);

    const bool enginePaused = Brim::engine && Brim::engine->paused;
    _butDebug->set_visible(_paused && !_debug);
    _butOutput->set_visible(_paused && _debug);
    _butPlay->set_visible(enginePaused);
    _butPause->set_visible(!enginePaused);
    _butStep->set_visible(_paused);

    if (mouseOver(*_butDebug)) {
        _butDebug->set_alpha(1);
        _butOutput->set_alpha(1);
        if (Input::mousePressed) set_debug(!_debug);
    } else {
        _butDebug->set_alpha(0.5);
        _butOutput->set_alpha(0.5);
    }
    if (mouseOver(*_butPlay)) {
        _butPlay->set_alpha(1);
        _butPause->set_alpha(1);
        if (Input::mousePressed && Brim::engine) {
            Brim::engine->paused = !Brim::engine->paused;
            renderEntities();
        }
    } else {
        _butPlay->set_alpha(0.5);
        _butPause->set_alpha(0.5);
    }
    if (mouseOver(*_butStep)) {
        _butStep->set_alpha(1);
        if (Input::mousePressed) stepFrame();
    } else {
        _butStep->set_alpha(0.5);
    }
}

void Console::stepFrame() {
    if (!_enabled) return;
    if (!Brim::engine) return;
    Brim::engine->update();
    Brim::engine->render();
    updateEntityCount();
    updateEntityLists();
    renderEntities();
}

// ---- Readouts -----------------------------------------------------------------------------------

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
    const bool wideLayout = wide();
    const auto& camera = *Brim::camera;
    const int mouseX = Brim::screen ? Brim::screen->get_mouseX() : 0;
    const int mouseY = Brim::screen ? Brim::screen->get_mouseY() : 0;
    // Built in place: the read-out is made every frame.
    std::string& s = _debugText;
    s = "Mouse: ";
    s += rt::intToString(rt::toInt(camera.x + mouseX));
    s += ", ";
    s += rt::intToString(rt::toInt(camera.y + mouseY));
    s += "\nCamera: ";
    s += rt::floatToString(camera.x);
    s += ", ";
    s += rt::floatToString(camera.y);
    const int selected = SELECT_LIST.length();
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
            if (value.isNull()) continue;
            s += "\n";
            s += name;
            s += ": ";
            s += value.toString();
        }
    }
    setText(*_debReadText1, s);
    _debReadText1->setTextFormat(format(wideLayout ? 16 : 8));
    _debReadText1->set_width(std::max(_debReadText0->get_width(), _debReadText1->get_textWidth() + 4));
    _debReadText1->set_height(_debReadText1->get_y() + _debReadText1->get_textHeight() + 4);
    _debRead->set_y(rt::toInt(get_height() - _debReadText1->get_height()));
    auto& g = *_debRead->get_graphics();
    g.clear();
    g.beginFill(0x000000, 0.75);
    g.drawRect(0, 0, _debReadText0->get_width(), 20);
    g.drawRect(0, 20, _debReadText1->get_width() + 20, get_height() - _debRead->get_y() - 20);
}

// ---- Log and watch ------------------------------------------------------------------------------

void Console::log(const rt::Ref<rt::Array>& data) {
    if (!data || data->empty()) return;
    const std::size_t n = data->size();
    if (n == 1 && data->get(0).isNull()) return;
    std::string text;
    if (n > 1) {
        for (std::size_t i = 0; i < n; ++i) {
            if (i > 0) text += ' ';
            text += data->get(i).toString();
        }
    } else {
        text = data->get(0).toString();
    }
    std::size_t start = 0;
    for (std::size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
        LOG.push_back(text.substr(start, nl - start));
    LOG.push_back(start == 0 ? std::move(text) : text.substr(start));
    if (showsLog()) updateLog();
}

void Console::logValue(const rt::Dynamic& data) {
    if (auto array = data.as<rt::Array>()) log(array);
    else log(rt::make<rt::Array>(rt::Args{data}));
}

void Console::watch(const rt::Ref<rt::Array>& properties) {
    if (!properties || properties->empty()) return;
    const std::size_t n = properties->size();
    for (std::size_t i = 0; i < n; ++i) {
        // A null is no name.
        const rt::Dynamic name = properties->get(i);
        if (!name.isNull()) WATCH_LIST.add(name.toString());
    }
}

void Console::watchValue(const rt::Dynamic& properties) {
    if (auto array = properties.as<rt::Array>()) watch(array);
    else watch(rt::make<rt::Array>(rt::Args{properties}));
}

void Console::traceLog(const rt::Dynamic& value, const rt::Dynamic& position) {
    const rt::Dynamic className = rt::getProperty(position, "className");
    const rt::Dynamic lineNumber = rt::getProperty(position, "lineNumber");
    appendTraceLine(className.toString() + "(" + lineNumber.toString() + "): " + value.toString());
}

void Console::traceFromPlatform(const rt::Dynamic& value, const rt::PosInfo& pos) {
    // Code outside any class has no class name.
    std::string className = pos.className.empty() ? std::string("null") : pos.className;
    appendTraceLine(className + "(" + rt::intToString(pos.lineNumber) + "): " + value.toString());
}

void Console::appendTraceLine(const std::string& line) {
    LOG.push_back(line);
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (showsLog()) updateLog();
}

void Console::updateLog() {
    if (!_enabled) return;
    const int w = get_width(), h = get_height();
    _logHeight = h - 60;
    _logBar->height = _logHeight - 8;
    auto& g = *_logRead->get_graphics();
    const std::size_t count = LOG.size();
    const std::size_t lines = std::size_t(std::max(0, _logLines));
    if (_paused) {
        _logRead->set_y(40);
        g.clear();
        g.beginFill(0x000000, 0.75);
        g.drawRect(0, 0, _logReadText0->get_width(), 20);
        g.drawRect(0, 20, w, _logHeight);
        g.beginFill(0x202020, 1);
        g.drawRoundRect(_logBar->x, _logBar->y, _logBar->width, _logBar->height, 8, 8);
        if (count > lines) {
            g.beginFill(0xFFFFFF, 1);
            const double y = rt::toInt(_logBar->y + 2 + (_logBar->height - 16) * _logScroll);
            g.drawRoundRect(_logBar->x + 2, y, 12, 12, 6, 6);
        }
        // Only the entries in view are joined, however long the log has grown.
        _logText.clear();
        if (count > 0) {
            std::size_t first = 0;
            if (count > lines) first = std::size_t(std::floor(double(count - lines) * _logScroll + 0.5));
            const std::size_t end = std::min(count, first + std::min(lines, count));
            for (std::size_t i = first; i < end; ++i) {
                _logText += LOG[i];
                _logText += '\n';
            }
        }
        setText(*_logReadText1, _logText);
        _logReadText1->set_height(_logHeight);
        place(*_logReadText1, 32, 24);
        setSelectable({_fpsReadText.get(), _fpsInfoText0.get(), _fpsInfoText1.get(), _memReadText.get(),
                       _entReadText.get(), _debReadText1.get()},
                      true);
    } else {
        _logRead->set_y(h - 40);
        _logReadText1->set_height(20);
        g.clear();
        g.beginFill(0x000000, 0.75);
        g.drawRect(0, 0, _logReadText0->get_width(), 20);
        g.drawRect(0, 20, w, 20);
        setText(*_logReadText1, count > 0 ? LOG.back() : std::string());
        place(*_logReadText1, 2, 21);
        setSelectable({_logReadText1.get(), _fpsReadText.get(), _fpsInfoText0.get(), _fpsInfoText1.get(),
                       _memReadText.get(), _entReadText.get(), _debReadText0.get(), _debReadText1.get()},
                      false);
    }
}

void Console::startScrolling() {
    if (!_enabled) return;
    if (LOG.size() > std::size_t(std::max(0, _logLines)))
        _scrolling = _logBarGlobal->contains(Input::get_mouseFlashX(), Input::get_mouseFlashY());
}

void Console::updateScrolling() {
    if (!_enabled) return;
    _scrolling = Input::mouseDown;
    // A track of no height (a window too low at enable) has no position to map to.
    if (_logBarGlobal->height > 0)
        _logScroll = Brim::scaleClamp(Input::get_mouseFlashY(), _logBarGlobal->get_top(), _logBarGlobal->get_bottom(), 0, 1);
    updateLog();
}

// ---- Entity lists and marks ---------------------------------------------------------------------

void Console::updateEntityLists(bool fetch) {
    if (!_enabled) return;
    rt::Array& entities = *ENTITY_LIST;
    rt::Array& layers = *LAYER_LIST;
    if (fetch) {
        entities.clear();
        layers.clear();
        Brim::_scene->getAll(ENTITY_LIST);
    }
    SCREEN_LIST.clear();
    // By index: the lists are reachable by name, and an entity's own code may change them.
    for (std::size_t i = 0; i < entities.size(); ++i) {
        auto e = entities.get(i).as<Entity>();
        if (!e) continue;
        // An entity that left its scene has no camera to be on screen for.
        if (auto scene = e->get_scene()) {
            const auto& c = *scene->camera;
            if (e->collideRect(e->x, e->y, c.x, c.y, Brim::width, Brim::height)) SCREEN_LIST.push(e);
        }
        // Each layer once, in ascending order.
        const int layer = e->get_layer();
        std::size_t at = layers.size();
        while (at > 0 && layers.get(at - 1).asInt() > layer) --at;
        if (at == 0 || layers.get(at - 1).asInt() != layer) layers.insert(at, layer);
    }
    _layerList->set(LAYER_LIST);
}

bool Console::isSelected(const Entity* e) const { return std::binary_search(_selected.begin(), _selected.end(), e); }

void Console::renderEntities() {
    if (!_enabled) return;
    _entScreen->set_visible(_debug);
    if (!_debug) return;
    const double sx = fullScaleX(), sy = fullScaleY();
    const auto& graphics = _entScreen->get_graphics();
    auto& g = *graphics;
    g.clear();
    _selected.clear();
    for (const auto& e : SELECT_LIST) _selected.push_back(e.get());
    std::sort(_selected.begin(), _selected.end());
    const auto& cam = *Brim::camera;
    // The line colour is set only when it changes: marks of one colour then share one path.
    int colour = -1;
    auto line = [&](int c) {
        if (c == colour) return;
        g.lineStyle(1, c);
        colour = c;
    };
    for (const auto& e : SCREEN_LIST) {
        const bool selected = isSelected(e.get());
        if (e->width != 0 && e->height != 0) {
            line(selected ? 0xFFFFFF : 0xFF0000);
            g.drawRect((e->x - e->originX - cam.x) * sx, (e->y - e->originY - cam.y) * sy, e->width * sx,
                       e->height * sy);
            if (const auto& mask = e->get_mask()) {
                line(0x0000FF);
                mask->debugDraw(graphics, sx, sy);
                // The mask may set its own fill and line styles.
                colour = -1;
            }
        }
        line(selected ? 0xFFFFFF : 0x00FF00);
        g.drawRect((e->x - cam.x) * sx - 3, (e->y - cam.y) * sy - 3, 6, 6);
    }
}

// ---- Selection ----------------------------------------------------------------------------------

void Console::startSelection() {
    if (!_enabled) return;
    _selecting = true;
    _entRect->setTo(Input::get_mouseFlashX(), Input::get_mouseFlashY(), 0, 0);
}

void Console::updateSelection() {
    if (!_enabled) return;
    _entRect->width = Input::get_mouseFlashX() - _entRect->x;
    _entRect->height = Input::get_mouseFlashY() - _entRect->y;
    auto& g = *_entSelect->get_graphics();
    if (Input::mouseReleased) {
        selectEntities(_entRect);
        renderEntities();
        _selecting = false;
        g.clear();
    } else {
        g.clear();
        g.lineStyle(1, 0xFFFFFF);
        g.drawRect(_entRect->x, _entRect->y, _entRect->width, _entRect->height);
    }
}

void Console::placeMark(const Entity& e) const {
    auto& mark = *Brim::rect;
    mark.x = (e.x - Brim::camera->x) * fullScaleX() - 3;
    mark.y = (e.y - Brim::camera->y) * fullScaleY() - 3;
}

void Console::selectEntities(const rt::Ref<Rectangle>& rect) {
    if (!_enabled) return;
    if (!rect) return;
    auto& r = *rect;
    if (r.width < 0) {
        r.x -= -r.width;
        r.width = -r.width;
    } else if (r.width == 0) {
        r.width = 1;
    }
    if (r.height < 0) {
        r.y -= -r.height;
        r.height = -r.height;
    } else if (r.height == 0) {
        r.height = 1;
    }
    Brim::rect->width = Brim::rect->height = 6;
    if (held(Key::CONTROL)) {
        for (const auto& e : SCREEN_LIST) {
            bool already = false;
            for (const auto& s : SELECT_LIST) already = already || s == e;
            if (already) continue;
            placeMark(*e);
            if (r.intersects(Brim::rect)) SELECT_LIST.push(e);
        }
    } else {
        SELECT_LIST.clear();
        for (const auto& e : SCREEN_LIST) {
            placeMark(*e);
            if (r.intersects(Brim::rect)) SELECT_LIST.push(e);
        }
    }
}

void Console::selectAll() {
    if (!_enabled) return;
    SELECT_LIST.clear();
    for (const auto& e : SCREEN_LIST) SELECT_LIST.push(e);
    renderEntities();
}

// ---- Dragging and panning -----------------------------------------------------------------------

void Console::startDragging() {
    if (!_enabled) return;
    _dragging = true;
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::updateDragging() {
    if (!_enabled) return;
    moveSelected(rt::toInt(Input::get_mouseX() - _entRect->x), rt::toInt(Input::get_mouseY() - _entRect->y));
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
    if (Input::mouseReleased) _dragging = false;
}

void Console::moveSelected(int xDelta, int yDelta) {
    if (!_enabled) return;
    for (const auto& e : SELECT_LIST) {
        e->x += xDelta;
        e->y += yDelta;
    }
    renderGame();
    renderEntities();
    updateEntityLists(true);
}

void Console::startPanning() {
    if (!_enabled) return;
    _panning = true;
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::updatePanning() {
    if (!_enabled) return;
    if (Input::mouseReleased) _panning = false;
    panCamera(rt::toInt(_entRect->x - Input::get_mouseX()), rt::toInt(_entRect->y - Input::get_mouseY()));
    _entRect->x = Input::get_mouseX();
    _entRect->y = Input::get_mouseY();
}

void Console::panCamera(int xDelta, int yDelta) {
    if (!_enabled) return;
    Brim::camera->x += xDelta;
    Brim::camera->y += yDelta;
    renderGame();
    updateEntityLists(true);
    renderEntities();
}

void Console::setCamera(int x, int y) {
    if (!_enabled) return;
    Brim::camera->x = x;
    Brim::camera->y = y;
    renderGame();
    updateEntityLists(true);
    renderEntities();
}

void Console::updateKeyPanning() {
    if (!_enabled) return;
    auto& p = *Brim::point;
    p.x = (held(Key::RIGHT) ? 1 : 0) - (held(Key::LEFT) ? 1 : 0);
    p.y = (held(Key::DOWN) ? 1 : 0) - (held(Key::UP) ? 1 : 0);
    if (p.x != 0 || p.y != 0) panCamera(rt::toInt(p.x), rt::toInt(p.y));
}

void Console::updateKeyMoving() {
    if (!_enabled) return;
    auto& p = *Brim::point;
    auto went = [](int key) { return Input::pressed(key) ? 1 : 0; };
    p.x = went(Key::RIGHT) - went(Key::LEFT);
    p.y = went(Key::DOWN) - went(Key::UP);
    if (p.x != 0 || p.y != 0) moveSelected(rt::toInt(p.x), rt::toInt(p.y));
}

}  // namespace com::brimlet::debug
