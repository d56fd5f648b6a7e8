#pragma once
// The engine's on-screen debugging overlay. Once enabled it shows the frame rate, frame timings,
// memory and entity count over the game and a one-line log; its toggle key freezes the game under a
// darkened overlay, where the game can be stepped, its entities marked, selected, dragged and the
// camera panned (debug view), or the whole log read and scrolled (output view).
//
// There is at most one, made the first time Brim.console is read. A console that is not enabled
// draws nothing and does nothing but collect log lines and watched names.

#include <cstdint>
#include <string>
#include <vector>

#include "rt/Array.h"
#include "com/brimlet/debug/RecycledList.h"
#include "rt/LinkedList.h"
#include "rt/Trace.h"

namespace nme::display {
class Bitmap;
class Graphics;
class DisplayObject;
class Sprite;
}  // namespace nme::display
namespace nme::events {
class Event;
}
namespace nme::geom {
class Rectangle;
}
namespace nme::text {
class TextField;
class TextFormat;
}  // namespace nme::text

namespace com::brimlet {
class Entity;
}

namespace com::brimlet::debug {

class LayerList;

class Console : public rt::Object {
    BRIM_CLASS(Console, rt::Object)
public:
    Console();
    ~Console() override;
    // init(), then the "_ARROWS" control (any arrow key) for the panning and moving keys.
    void construct();

    // Key code that pauses and resumes.
    int toggleKey = 192;

    // The window's size in device pixels: the console lays itself out in window pixels.
    virtual int get_height() const;
    virtual int get_width() const;
    // Edits and returns the console's one text format; an unknown `align` keeps the previous one.
    virtual rt::Ref<nme::text::TextFormat> format(int size = 16, int color = 0xFFFFFF, const std::string& align = "left");

    // Button bar, readouts and log.
    virtual void updateButtons();
    virtual void updateEntityCount();
    virtual void updateDebugRead();
    virtual void updateFPSRead();
    virtual void updateLog();

    // Entity lists, marks, selection, dragging and panning (paused debug view).
    virtual void renderEntities();
    virtual void updateEntityLists(bool fetch = true);
    virtual void updateKeyPanning();
    virtual void updateKeyMoving();
    virtual void updateScrolling();
    virtual void startScrolling();
    virtual void selectAll();
    virtual void selectEntities(const rt::Ref<nme::geom::Rectangle>& rect);
    virtual void updateSelection();
    virtual void startSelection();
    virtual void setCamera(int x, int y);
    virtual void panCamera(int xDelta, int yDelta);
    virtual void updatePanning();
    virtual void startPanning();
    virtual void moveSelected(int xDelta, int yDelta);
    virtual void updateDragging();
    virtual void startDragging();
    // One engine update and render while paused.
    virtual void stepFrame();

    virtual bool set_debug(bool value);
    virtual bool get_debug() const { return _debug; }
    virtual bool set_paused(bool value);
    virtual bool get_paused() const { return _paused; }
    // One step of the console; the engine calls it after every step while a console exists.
    virtual void update();
    virtual bool set_visible(bool value);
    virtual bool get_visible() const;
    // Rebuilds the overlay at the window's size; the event is not read.
    virtual void onResize(const rt::Ref<nme::events::Event>& event);
    // Builds and shows the overlay once; a failure to load its images leaves it off, to try again.
    virtual void enable();
    // Adds the names of `properties` to the watch list; an empty array adds nothing.
    virtual void watch(const rt::Ref<rt::Array>& properties);
    // Appends the message of `data` to the log, one entry per line; nothing for no data or a lone null.
    virtual void log(const rt::Ref<rt::Array>& data);
    // The trace function once enabled: "Class(line): message" into the log and to standard output.
    // `position` is read by name (className, lineNumber).
    virtual void traceLog(const rt::Dynamic& value, const rt::Dynamic& position);
    // Sets every field to its first value; once enabled, an error (the overlay is on the stage).
    virtual void init();

private:
    // By name, `log` and `watch` also take a bare value, as an array of that one value.
    void logValue(const rt::Dynamic& data);
    void watchValue(const rt::Dynamic& properties);
    void traceFromPlatform(const rt::Dynamic& value, const rt::PosInfo& pos);
    void appendTraceLine(const std::string& line);
    bool showsLog() const;
    bool wide() const { return get_width() >= 480; }
    // The entity's window position of its position mark, in `Brim.rect` (6 x 6).
    void placeMark(const Entity& e) const;
    // Asks for the entity `entities[i]` a few places ahead of i to be read into the cache; the
    // pointers may be stale, as nothing is read through them.
    static void fetchAhead(const std::vector<const Entity*>& entities, std::size_t i);
    // The selection as a table for lookups while marks are drawn.
    void collectSelected();
    bool isSelected(const Entity* e) const;
    // What an entity's marks are drawn from, as they were last drawn.
    struct Outline {
        const Entity* entity;
        double x, y;
        int originX, originY, width, height;
        bool selected;
        bool operator==(const Outline& o) const;
    };
    Outline outlineOf(const Entity& e) const;
    // True when the marks drawn now would be those in `g`, which nothing else has changed since.
    bool outlinesUnchanged(const nme::display::Graphics& g, double sx, double sy) const;
    // Copies LAYER_LIST's numbers into _layers.
    void readLayers();
    // Sets a text only when it changed, so a readout that did not change is not laid out again.
    static void setText(nme::text::TextField& field, const std::string& text);
    static void place(nme::display::DisplayObject& o, double x, double y);

    rt::LinkedList<std::string> WATCH_LIST;
    // Refilled every frame while the game runs behind the paused console: kept nodes are reused.
    RecycledList<rt::Ref<Entity>> SELECT_LIST;
    RecycledList<rt::Ref<Entity>> SCREEN_LIST;
    rt::Ref<rt::Array> ENTITY_LIST;
    rt::Ref<rt::Array> LAYER_LIST;
    // Never trimmed: only the lines in view are ever laid out.
    std::vector<std::string> LOG;
    int _logLines = 33;
    rt::Ref<nme::geom::Rectangle> _entRect;
    rt::Ref<nme::display::Sprite> _entSelect;
    rt::Ref<nme::display::Sprite> _entScreen;
    rt::Ref<nme::display::Bitmap> _bmpLogo;
    rt::Ref<nme::display::Bitmap> _butStep, _butPause, _butPlay, _butOutput, _butDebug;
    rt::Ref<nme::display::Sprite> _butRead;
    rt::Ref<nme::text::TextField> _debReadText1;
    rt::Ref<nme::text::TextField> _debReadText0;
    rt::Ref<nme::display::Sprite> _debRead;
    rt::Ref<nme::text::TextField> _entReadText;
    rt::Ref<nme::display::Sprite> _entRead;
    double _logScroll = 0;
    rt::Ref<nme::geom::Rectangle> _logBarGlobal;
    rt::Ref<nme::geom::Rectangle> _logBar;
    int _logHeight = 0;
    rt::Ref<nme::text::TextField> _logReadText1;
    rt::Ref<nme::text::TextField> _logReadText0;
    rt::Ref<nme::display::Sprite> _logRead;
    rt::Ref<LayerList> _layerList;
    rt::Ref<nme::text::TextField> _memReadText;
    rt::Ref<nme::text::TextField> _fpsInfoText1, _fpsInfoText0;
    rt::Ref<nme::display::Sprite> _fpsInfo;
    rt::Ref<nme::text::TextField> _fpsReadText;
    rt::Ref<nme::display::Sprite> _fpsRead;
    rt::Ref<nme::display::Bitmap> _back;
    rt::Ref<nme::text::TextFormat> _format;
    rt::Ref<nme::display::Sprite> _sprite;
    bool _panning = false, _dragging = false, _selecting = false, _scrolling = false;
    bool _debug = false;
    bool _paused = false;
    bool _enabled = false;

    // Scratch, reused: the log text in view, the read-outs, and the selection as an open-addressed
    // table of 2^_selectedBits slots (at least twice the entries, so a lookup ends on an empty slot).
    std::string _logText, _debugText, _readText;
    std::vector<const Entity*> _selected;
    int _selectedBits = 0;
    // A drawing's version that no drawing has: the next draw is made.
    static constexpr std::uint64_t NOT_DRAWN = ~std::uint64_t(0);
    // The marks as last drawn: per entity on screen, the camera and scale, and the drawing's version.
    std::vector<Outline> _outlines;
    double _outlinesView[4] = {};
    std::uint64_t _outlinesVersion = NOT_DRAWN;
    // The debug read-out's backing as last drawn (its sizes), and its drawing's version then.
    double _debBack[3] = {};
    std::uint64_t _debBackVersion = NOT_DRAWN;
    // The entities of the last walk of ENTITY_LIST and of this one, and of SCREEN_LIST while marks
    // are drawn: only read ahead of the walks.
    std::vector<const Entity*> _walked, _walking, _marking;
    // LAYER_LIST's numbers while the entity lists are made, and whether they are in order.
    std::vector<int> _layers;
    bool _layersSorted = true;
};

}  // namespace com::brimlet::debug
