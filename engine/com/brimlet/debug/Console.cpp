/*
 * A debug overlay drawn over the engine's stage. init builds its display objects and lists, and
 * enable loads the button images, lays out the panels, hooks the stage's resize event and the
 * platform trace, then starts the console unpaused. After that, update runs each step and picks
 * one of four modes: readings while the console is unpaused, log scrolling when it is paused, a
 * live entity view in debug mode while the engine runs, and mouse and key editing of entities when
 * both are paused. set_paused and set_debug decide which panels are shown. Most methods here
 * return early until enable has succeeded.
 */
#include "com/brimlet/debug/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "com/brimlet/Brim.h"
#include "com/brimlet/EngineData.h"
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

// The defaults registered for format are size 16, white and left, and updateEntityLists defaults
// to true.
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
                   // Only null is refused; an empty or negative rectangle is accepted.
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
                   // format writes into _format through the pointer, so the field must never hold
                   // null.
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

void size(TextField& f, double w, double h) {
    f.set_width(w);
    f.set_height(h);
}

// The bitmap's own rectangle in its own pixels; a button without an image has none to hover.
bool mouseOver(const Bitmap& button) {
    // Mouse coordinates come from the bitmap itself, so the test works in the button's own space.
    // Visibility is not checked, so a hidden button still reports the mouse as over it.
    const auto& data = button.get_bitmapData();
    if (!data) return false;
    const double x = button.get_mouseX(), y = button.get_mouseY();
    return x >= 0 && y >= 0 && x < data->get_width() && y < data->get_height();
}

// Short for Input::check, used here with Key::SHIFT as the modifier for dragging and panning.
bool held(int key) { return Input::check(key); }

}  // namespace

// The text is written only when it differs, so a reading that is set every step with unchanged
// text leaves the field alone.
void Console::setText(TextField& field, const std::string& text) {
    if (field.get_text() != text) field.set_text(text);
}

void Console::place(nme::display::DisplayObject& o, double x, double y) {
    o.set_x(x);
    o.set_y(y);
}

Console::Console() = default;
Console::~Console() = default;

// After init it defines the "_ARROWS" input group of the four arrow keys, which update uses for
// key moving and key panning.
void Console::construct() {
    init();
    Input::define("_ARROWS", rt::make<rt::Array>(rt::Args{Key::RIGHT, Key::LEFT, Key::DOWN, Key::UP}));
}

// Resets the console to a fresh, disabled state with new display objects, empty lists and a watch
// list of x, y and layer. Nothing is put on the stage until enable.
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
    // A starting value only; enable replaces it with a count worked out from the window height.
    _logLines = 33;
    _entRead = rt::make<Sprite>();
    _entReadText = rt::make<TextField>();
    _debRead = rt::make<Sprite>();
    _debReadText0 = rt::make<TextField>();
    _debReadText1 = rt::make<TextField>();
    // Both markers start as not drawn, so the first draw does not treat any earlier state as
    // current.
    _debBackVersion = NOT_DRAWN;
    _outlinesVersion = NOT_DRAWN;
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

// Both read the engine's window size on every call, so they follow a resize without the console
// storing anything.
int Console::get_width() const { return Brim::windowWidth; }
int Console::get_height() const { return Brim::windowHeight; }

// Changes and returns the one shared _format object, so each call alters what earlier callers
// hold. enable therefore passes the result to set_defaultTextFormat straight after each call.
rt::Ref<TextFormat> Console::format(int size, int color, const std::string& align) {
    _format->size = size;
    _format->color = color;
    using nme::text::TextFormatAlign;
    // Only the four known alignment names are taken. Any other name, such as "middle", leaves
    // whatever alignment an earlier call set.
    for (const std::string* name :
         {&TextFormatAlign::LEFT, &TextFormatAlign::RIGHT, &TextFormatAlign::CENTER, &TextFormatAlign::JUSTIFY})
        if (align == *name) _format->align = *name;
    return _format;
}

// ---- Set-up, show and hide ----------------------------------------------------------------------

void Console::enable() {
    // A second enable on an enabled console does nothing.
    if (_enabled) return;
    // The overlay goes on the engine's stage, which exists once the engine is on screen.
    if (!Brim::stage) throw rt::Error("Console.enable needs a running Engine: create the Engine first.");
    // The images are loaded before _enabled is set and before anything is attached. A load that
    // fails therefore leaves the console disabled and the stage untouched.
    try {
        auto image = [](const char* id) { return rt::make<Bitmap>(consoleImage(id)); };
        _bmpLogo = image(EngineData::CONSOLE_LOGO);
        _butDebug = image(EngineData::CONSOLE_DEBUG);
        _butOutput = image(EngineData::CONSOLE_OUTPUT);
        _butPlay = image(EngineData::CONSOLE_PLAY);
        _butPause = image(EngineData::CONSOLE_PAUSE);
        _butStep = image(EngineData::CONSOLE_STEP);
    } catch (...) {
        // Left off, silently: a later enable tries again.
        return;
    }
    // This has to be set before the layout below, because set_debug, onResize, set_paused and
    // updateButtons all return at once while it is false.
    _enabled = true;
    Brim::stage->addChild(_sprite);
    // The layout is chosen once, here. It sets the FPS panel width (220 or 120), the log text size
    // (16 or 8) and the line height used for _logLines. onResize does not recompute any of these.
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
    // The box starts 20 above the panel's origin and is 40 tall. update sets only the panel's x,
    // placing it from the right edge.
    _entRead->get_graphics()->drawRoundRect(0, -20, _entReadText->get_width() + 40, 40, 20, 20);

    _sprite->addChild(_fpsRead);
    _fpsRead->addChild(_fpsReadText);
    _fpsReadText->set_defaultTextFormat(format(16));
    size(*_fpsReadText, 70, 20);
    place(*_fpsReadText, 2, 1);
    _fpsRead->get_graphics()->beginFill(0x000000, 0.75);
    _fpsRead->get_graphics()->drawRoundRect(-20, -20, wideLayout ? 220 : 120, 40, 20, 20);

    // _fpsInfo joins the overlay only in the wide layout. It is still filled in both layouts,
    // because its width places the button bar and its height places _memReadText.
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
    // With two text fields 20 high, this puts the memory reading about 22 pixels below the FPS
    // text.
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

    // For example, with h = 480 the log is 420 high and the bar is 16 wide at (8, 24) with a
    // height of 412. _logBarGlobal is a separate copy 40 lower, at y 64, so moving one does not
    // move the other.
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
    // The text is a quarter of the window high. With h = 480 that is 120, so the panel's y is 480
    // - (24 + 120) = 336 and the text ends at the window's bottom.
    size(*_debReadText1, 160, rt::toInt(h / 4.0));
    _debReadText0->set_text("DEBUG:");
    _debRead->set_y(h - (_debReadText1->get_y() + _debReadText1->get_height()));

    _sprite->addChild(_butRead);
    _butRead->addChild(_butDebug);
    _butRead->addChild(_butOutput);
    _butRead->addChild(_butPlay);
    _butRead->addChild(_butPause);
    _butRead->addChild(_butStep);
    // Play and pause share x 20, and debug and output share x 0. updateButtons shows only one
    // button of each pair at a time.
    _butPlay->set_x(20);
    _butPause->set_x(20);
    _butStep->set_x(40);
    updateButtons();
    _butRead->get_graphics()->beginFill(0x000000, 0.75);
    _butRead->get_graphics()->drawRoundRect(-20, -20, 100, 40, 20, 20);

    // The order matters here. set_debug(true) builds the entity lists and shows the debug panel
    // and layer list. onResize then builds the backdrop. set_paused(false) then hides the
    // paused-only panels, shows the log and empties the lists again. _debug stays true, so the
    // first pause opens the debug view.
    set_debug(true);
    // No resize event arrives at start, so onResize is called once by hand to build the backdrop.
    Brim::stage->addEventListener(nme::events::Event::RESIZE, rt::Function::bind(this, &Console::onResize));
    onResize(nullptr);
    set_paused(false);

    // The hook holds the console only weakly, so it does not keep the console alive. Once the
    // console is gone, traces fall back to the default trace.
    rt::WeakRef<Console> self(this);
    rt::setTraceFunction([self](const rt::Dynamic& value, const rt::PosInfo& pos) {
        if (Console* console = self.get()) console->traceFromPlatform(value, pos);
        else rt::defaultTrace(value, pos);
    });

    LOG.push_back("-- Brimlet v" + Brim::VERSION + " --");
    // The same test as showsLog, written inline.
    if (_enabled && _sprite->get_visible()) updateLog();
}

// Rebuilds the backdrop at the window's size. The old bitmap is disposed, a new one is filled
// white, the logo is multiplied in at the centre, and the whole image is then inverted onto itself
// and drawn at half alpha.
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
            // For example, an 800×600 backdrop and a 200×100 logo give an offset of (300, 250).
            // The offset is clamped at 0 for a logo larger than the window. The scale is at most 1
            // and, because it is applied after the translation, it scales the offset too.
            m.tx = std::max(0.0, (back->get_width() - logo->get_width()) * 0.5);
            m.ty = std::max(0.0, (back->get_height() - logo->get_height()) * 0.5);
            m.scale(std::min(1.0, double(w) / back->get_width()), std::min(1.0, double(h) / back->get_height()));
            back->draw(logo, Brim::matrix, nullptr, nme::display::BlendMode::MULTIPLY);
        }
        back->draw(back, nullptr, nullptr, nme::display::BlendMode::INVERT);
        back->colorTransform(back->get_rect(), rt::make<nme::geom::ColorTransform>(1, 1, 1, 0.5));
    }
    // This runs even for a window of no size, so the log text still refreshes.
    updateLog();
}

// Before enable this changes nothing and returns false. Pausing the console pauses the engine too.
// Unpausing hides the debug panel, shows the log and empties the entity, screen and selection
// lists, so the next pause rebuilds them. _debug is kept, so the next pause returns to the same
// view.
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

// Before enable this returns false. The layer list's visibility is set both here and in
// set_paused, so whichever of the two ran last decides it. Entities are redrawn in both modes.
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

// This works before enable as well, because init already made _sprite. The log is refreshed only
// once the console is enabled, and the result is the sprite's actual visibility.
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
    // Positions are worked out again every step, so the panels follow a resize. The layer list
    // sits 20 pixels from the right edge and is centred vertically.
    _entRead->set_x(w - _entReadText->get_width());
    _layerList->set_x(w - _layerList->get_width() - 20);
    _layerList->set_y((h - _layerList->get_height()) * 0.5);

    // The bar is visible only while the console is paused, so this handles buttons only then.
    if (_butRead->get_visible()) updateButtons();

    if (!_paused) {
        updateFPSRead();
        updateEntityCount();
    } else if (!_debug) {
        if (_scrolling) updateScrolling();
        else if (Input::mousePressed) startScrolling();
    } else if (Brim::engine && !Brim::engine->paused) {
        // The argument is whether the scene's entity count no longer matches the list's length,
        // for example true for 12 entities against a list of 10.
        updateEntityLists(Brim::_scene->get_count() != ENTITY_LIST->get_length());
        renderEntities();
        updateFPSRead();
        updateEntityCount();
        updateDebugRead();
    } else {
        const int mx = Input::get_mouseFlashX(), my = Input::get_mouseFlashY();
        // A press acts only below the top 20 pixels and outside the debug text. For example, with
        // a text width of 160 and a panel y of 336, a click at (100, 400) is ignored, while (100,
        // 300) or (200, 400) acts.
        if (Input::mousePressed && my > 20 && (mx > _debReadText1->get_width() || my < _debRead->get_y())) {
            // Shift with a press drags the selection if there is one and pans otherwise. A press
            // without Shift starts a selection.
            if (held(Key::SHIFT)) {
                if (!SELECT_LIST.isEmpty()) startDragging();
                else startPanning();
            } else {
                startSelection();
            }
        }
        // Ongoing actions are updated only on steps without a new press, so the step that starts
        // an action does not also update it.
        if (!Input::mousePressed) {
            if (_selecting) updateSelection();
            if (_dragging) updateDragging();
            if (_panning) updatePanning();
        }
        if (Input::pressed(Key::A)) selectAll();
        if (held(Key::SHIFT)) {
            // With Shift held, the arrows move the selection through Input::pressed when something
            // is selected, and pan the camera through Input::check when nothing is.
            if (!SELECT_LIST.isEmpty() && Input::pressed("_ARROWS")) updateKeyMoving();
            if (SELECT_LIST.isEmpty() && Input::check("_ARROWS")) updateKeyPanning();
        }
        _layerList->update();
        updateDebugRead();
    }

    // The toggle key is checked last in every enabled step, in every mode, so a toggle takes
    // effect after this step's own work.
    if (Input::pressed(toggleKey)) set_paused(!_paused);
}

void Console::updateButtons() {
    if (!_enabled) return;
    const double left = _fpsInfo->get_x() + _fpsInfo->get_width();
    // Centres the bar between the right edge of _fpsInfo and _entRead, then shifts it 30 left. For
    // example, with _fpsInfo at x 75 and width 120, left is 195. With _entRead at 705 the bar goes
    // to 195 + 255 - 30 = 420.
    _butRead->set_x(left + rt::toInt((_entRead->get_x() - left) * 0.5) - 30);

    const bool enginePaused = Brim::engine && Brim::engine->paused;
    // Debug shows in the log view and output in the debug view, at the same spot. Because
    // mouseOver ignores visibility, that spot toggles _debug whichever of the two is shown.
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
        // This flips only the engine's pause, not the console's. The console stays paused while
        // the engine runs, which is the live entity view in update.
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

// Runs one engine update and one render while the engine is paused, then refreshes the count, the
// entity lists and the entity drawing to match the new frame.
void Console::stepFrame() {
    if (!_enabled) return;
    if (!Brim::engine) return;
    Brim::engine->update();
    Brim::engine->render();
    updateEntityCount();
    updateEntityLists();
    renderEntities();
}

}  // namespace com::brimlet::debug
