// The console's log, watch list and trace lines, and the output view with its scroll bar.

#include "com/brimlet/debug/Console.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "com/brimlet/Brim.h"
#include "com/brimlet/utils/Input.h"
#include "nme/display/Graphics.h"
#include "nme/display/Sprite.h"
#include "nme/geom/Rectangle.h"
#include "nme/text/TextField.h"
#include "rt/Numbers.h"
#include "rt/Reflect.h"

namespace com::brimlet::debug {

using nme::text::TextField;
using utils::Input;

namespace {

// Sets one selectable flag on each listed field; every pointer is dereferenced, so none may be
// null.
void setSelectable(std::initializer_list<TextField*> fields, bool value) {
    for (TextField* f : fields) f->set_selectable(value);
}

}  // namespace

// Several values are joined with single spaces, one value stands alone, and the text is split at
// each newline so every log entry is one line.
void Console::log(const rt::Ref<rt::Array>& data) {
    if (!data || data->empty()) return;
    const std::size_t n = data->size();
    // Only a lone null is dropped: among several values a null is joined like any other.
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
    // Each newline closes an entry, so "a\nb\n" gives "a", "b" and a final empty entry.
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

// The position is read by property name, so any object with className and lineNumber will do.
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
    // Flushed at once, so the line reaches standard output even if the program stops soon after.
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    if (showsLog()) updateLog();
}

void Console::updateLog() {
    if (!_enabled) return;
    const int w = get_width(), h = get_height();
    // Paused, the strip sits at y 40 under a 20-pixel header, so a body of height - 60 reaches the
    // window's bottom.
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
        // The thumb is drawn only when the log is longer than the view, as only then is there
        // anything to scroll.
        if (count > lines) {
            g.beginFill(0xFFFFFF, 1);
            // The 12-pixel thumb travels over height - 16 pixels, leaving 2 pixels of track at
            // either end.
            const double y = rt::toInt(_logBar->y + 2 + (_logBar->height - 16) * _logScroll);
            g.drawRoundRect(_logBar->x + 2, y, 12, 12, 6, 6);
        }
        // Only the entries in view are joined, however long the log has grown.
        _logText.clear();
        if (count > 0) {
            std::size_t first = 0;
            // 40 entries, 33 lines and scroll 0.5 give first = floor(7 × 0.5 + 0.5) = 4 and end =
            // 37; scroll 1 gives 7 to 40, the newest.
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
        // Paused, the readouts become selectable so their text can be copied; running, these and
        // the log line are made unselectable again.
        setSelectable({_fpsReadText.get(), _fpsInfoText0.get(), _fpsInfoText1.get(), _memReadText.get(),
                       _entReadText.get(), _debReadText1.get()},
                      true);
    } else {
        // Running, the strip holds the header and one line at the window's bottom, showing only
        // the newest entry.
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
    // Scrolling starts only when the log overflows its view and the press lands on the bar, tested
    // in stage coordinates.
    if (LOG.size() > std::size_t(std::max(0, _logLines)))
        _scrolling = _logBarGlobal->contains(Input::get_mouseFlashX(), Input::get_mouseFlashY());
}

void Console::updateScrolling() {
    if (!_enabled) return;
    // Scrolling lasts while the button is held and ends on the update that sees it released.
    _scrolling = Input::mouseDown;
    // A track of no height (a window too low at enable) has no position to map to.
    if (_logBarGlobal->height > 0)
        _logScroll = Brim::scaleClamp(Input::get_mouseFlashY(), _logBarGlobal->get_top(), _logBarGlobal->get_bottom(), 0, 1);
    updateLog();
}

}  // namespace com::brimlet::debug
