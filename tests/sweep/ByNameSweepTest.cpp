// Every registered class and member, written by name with hostile values, then put through the
// class's ordinary operations in a running headless engine. A refusal (rt::Error) is the accepted
// outcome; a crash, a sanitizer report or a hang is a fault. Each class.member runs in a child
// process of its own, so one fault does not hide the next, and the test lists them all.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "nme/Lib.h"
#include "nme/backend/HeadlessApp.h"
#include "nme/display/DisplayObject.h"
#include "nme/display/Stage.h"
#include "nme/events/Event.h"
#include "nme/geom/Rectangle.h"
#include "rt/Array.h"
#include "rt/ClassInfo.h"
#include "rt/Reflect.h"
#include "rt/StaticState.h"

namespace sweep {

using com::brimlet::Brim;
using rt::Dynamic;
using rt::Ref;

// An empty scene the engine starts in; the scenes family switches back to it afterwards.
class SweepScene : public com::brimlet::Scene {
    BRIM_CLASS(SweepScene, com::brimlet::Scene)
};
BRIM_REFLECT(SweepScene, "sweep.SweepScene") {}

class SweepEngine : public com::brimlet::Engine {
    BRIM_CLASS(SweepEngine, com::brimlet::Engine)
public:
    void construct() {
        // Matches the 160 x 120 size and 60 rate that World gives its headless app.
        Engine::construct(160, 120, 60, true);
        Brim::set_scene(rt::make<SweepScene>());
    }
};
BRIM_REFLECT(SweepEngine, "sweep.SweepEngine") {}

// A running engine: the world the ordinary operations run in.
struct World {
    // Declared before engine, so the app exists when the constructor body calls Lib::create.
    // Members are destroyed in reverse order, so the engine reference is released before the app.
    nme::backend::HeadlessApp app{160, 120, 60, 0};
    Ref<SweepEngine> engine;
    World() {
        // The callback assigns engine by reference. Two frames then run before any case touches
        // the world.
        nme::Lib::create([&] { engine = rt::make<SweepEngine>(); }, 160, 120, 60, 0, 0, "sweep");
        frames(2);
    }
    // Reads Brim's current scene on every call, so after a family switches scenes this returns the
    // new one.
    Dynamic scene() const { return Dynamic(Brim::get_scene()); }
    void frames(int n) {
        // Each of the n steps advances the app by the same 17.
        for (int i = 0; i < n; ++i) app.advance(17);
    }
};

// Runs `f`; an rt::Error is an accepted outcome.
void tolerate(const std::function<void()>& f) {
    // Only rt::Error is swallowed. Any other std::exception escapes to runInChild, which reports
    // it and exits with status 3.
    try {
        f();
    } catch (const rt::Error&) {
    }
}

// Wraps rt::callMethod, with empty arguments as the default.
Dynamic call(const Dynamic& o, const char* name, const rt::Args& args = {}) { return rt::callMethod(o, name, args); }

// The ordinary operations of one class family: attach the object where the engine uses it, run
// frames (update and render), use its own operations, detach it and run a frame more.
using Operations = std::function<void(World&, const Dynamic&)>;

// One row of the sweep table: the class names it covers, how to exercise an instance, and an
// optional fallback maker.
struct Family {
    const char* name;
    std::vector<std::string> classes;  // registered names, each listed once across the table
    Operations run;
    // How to make an instance when createInstance(cls, {}) gives none; null for a class only
    // reached through its statics.
    std::function<Dynamic(World&, const rt::ClassInfo&)> make = nullptr;
};

const std::vector<Family>& families() {
    // Built once, on first call, as a function-local static. familyOf searches it, and the table
    // test requires every registered class except Object to appear in it.
    static const std::vector<Family> table = {
        {"entities",
         {"com.brimlet.Entity", "Doom", "Cursor"},
         [](World& w, const Dynamic& e) {
             call(w.scene(), "add", {e});
             w.frames(3);
             call(e, "collide", {"solid", 0.0, 0.0});
             call(e, "moveBy", {3.0, 4.0});
             call(e, "centerOrigin");
             call(w.scene(), "remove", {e});
             w.frames(1);
         },
         nullptr},
        {"graphics",
         {"com.brimlet.Graphic", "com.brimlet.graphics.Image", "com.brimlet.graphics.Text",
          "com.brimlet.graphics.Canvas", "com.brimlet.graphics.Backdrop", "com.brimlet.graphics.Graphiclist",
          "com.brimlet.graphics.prototype.Rect", "com.brimlet.graphics.prototype.Circle", "com.brimlet.debug.Label",
          "com.brimlet.debug.LayerList"},
         [](World& w, const Dynamic& g) {
             // addGraphic returns the entity that carries the graphic; that entity is what remove
             // takes later.
             Dynamic e = call(w.scene(), "addGraphic", {g, 5, 10.0, 10.0});
             w.frames(3);
             call(g, "update");
             call(w.scene(), "remove", {e});
             w.frames(1);
             // Destroyed only after the entity is removed and one frame has run.
             call(g, "destroy");
         },
         [](World&, const rt::ClassInfo& cls) -> Dynamic {
             // Images and text need their source.
             auto bitmap = rt::createInstance(*rt::findClass("nme.display.BitmapData"), {8, 8});
             // Tries the bitmap as the constructor argument first, then a plain string for classes
             // that take text.
             if (auto o = rt::createInstance(cls, {bitmap})) return Dynamic(o);
             return Dynamic(rt::createInstance(cls, {"text"}));
         }},
        {"masks",
         {"com.brimlet.Mask", "com.brimlet.masks.Hitbox", "com.brimlet.masks.Circle", "com.brimlet.masks.Grid",
          "com.brimlet.masks.Pixelmask", "com.brimlet.masks.Polygon", "com.brimlet.masks.Masklist"},
         [](World& w, const Dynamic& m) {
             Dynamic a = call(w.scene(), "addMask", {m, "solid", 10, 10});
             // A second solid 20 x 20 entity, so the collide and collideWith calls have something
             // to test against.
             Dynamic other(rt::make<com::brimlet::Entity>());
             call(other, "setHitbox", {20, 20, 0, 0});
             rt::setProperty(other, "type", "solid");
             call(w.scene(), "add", {other});
             w.frames(2);
             call(a, "collide", {"solid", 12.0, 12.0});
             call(other, "collideWith", {a, 0.0, 0.0});
             call(m, "update");
             call(w.scene(), "remove", {a});
             w.frames(1);
         },
         [](World&, const rt::ClassInfo& cls) -> Dynamic {
             if (auto o = rt::createInstance(cls, {8, 8})) return Dynamic(o);
             return Dynamic();
         }},
        {"scenes",
         {"com.brimlet.Scene", "sweep.SweepScene", "GameScene", "TitleScene"},
         [](World& w, const Dynamic& s) {
             // Makes the swept scene the running one, so the frames update and render it.
             Brim::set_scene(s.as<com::brimlet::Scene>());
             w.frames(3);
             call(s, "add", {Dynamic(rt::make<com::brimlet::Entity>())});
             w.frames(2);
             call(s, "removeAll");
             // Restores the sweep's own scene, so later frames and w.scene() no longer use the
             // swept object.
             Brim::set_scene(rt::make<SweepScene>());
             w.frames(2);
         },
         nullptr},
        {"tweens",
         {"com.brimlet.Tween", "com.brimlet.tweens.misc.VarTween", "com.brimlet.tweens.misc.MultiVarTween",
          "com.brimlet.tweens.misc.Alarm", "com.brimlet.Tweener"},
         [](World& w, const Dynamic& t) {
             call(w.scene(), "addTween", {t, true});
             w.frames(4);
             call(t, "update");
             call(t, "cancel");
             call(w.scene(), "clearTweens");
             w.frames(1);
         },
         [](World&, const rt::ClassInfo& cls) -> Dynamic { return Dynamic(rt::createInstance(cls, {3.0})); }},
        {"engine, screen and console",
         {"com.brimlet.Engine", "sweep.SweepEngine", "Main", "com.brimlet.Screen", "com.brimlet.debug.Console"},
         [](World& w, const Dynamic& o) {
             call(o, "update");
             w.frames(3);
             call(o, "resize");
             w.frames(1);
         },
         [](World& w, const rt::ClassInfo& cls) -> Dynamic {
             // The running one, as the game has it.
             if (cls.name() == "com.brimlet.Screen") return Dynamic(Brim::screen);
             if (cls.name() == "com.brimlet.debug.Console") return rt::getStatic(Brim::staticClass(), "console");
             return Dynamic(w.engine);
         }},
        {"engine statics",
         {"com.brimlet.Brim", "com.brimlet.utils.Input", "com.brimlet.utils.Key", "com.brimlet.utils.Draw",
          "com.brimlet.utils.Ease", "com.brimlet.Sfx", "com.brimlet.utils.Joystick", "com.brimlet.utils.Touch",
          "com.brimlet.utils.JoyButtonState", "com.brimlet.math.Vector", "com.brimlet.math.Projection",
          "com.brimlet.RenderMode", "com.brimlet.TweenType", "com.brimlet.tweens.TweenEvent",
          "com.brimlet.graphics.atlas.Atlas", "com.brimlet.graphics.atlas.AtlasData",
          "com.brimlet.graphics.atlas.AtlasRegion", "com.brimlet.graphics.atlas.Layer",
          "com.brimlet.graphics.atlas.TextureAtlas", "ApplicationMain"},
         [](World& w, const Dynamic& o) {
             // make is null here, so the subject is a null Dynamic whenever the class has no
             // default constructor.
             call(o, "update");
             call(o, "play");
             call(o, "stop");
             w.frames(3);
         },
         nullptr},
        {"platform display",
         {"nme.display.DisplayObject", "nme.display.InteractiveObject", "nme.display.DisplayObjectContainer",
          "nme.display.Sprite", "nme.display.Bitmap", "nme.display.Stage", "nme.display.Graphics",
          "nme.display.BitmapData", "nme.display.Tilesheet", "nme.text.TextField"},
         [](World& w, const Dynamic& o) {
             // Only display objects are attached to the engine, and the same check guards their
             // removal.
             if (o.as<nme::display::DisplayObject>()) call(Dynamic(w.engine), "addChild", {o});
             w.frames(3);
             call(o, "clear");
             call(o, "lock");
             call(o, "unlock");
             if (o.as<nme::display::DisplayObject>()) call(Dynamic(w.engine), "removeChild", {o});
             w.frames(1);
             call(o, "dispose");
         },
         [](World& w, const rt::ClassInfo& cls) -> Dynamic {
             // Wraps the app's own stage instead of creating a new one.
             if (cls.name() == "nme.display.Stage") return Dynamic(Ref<nme::display::Stage>(&w.app.stage()));
             if (auto o = rt::createInstance(cls, {8, 8})) return Dynamic(o);
             return Dynamic();
         }},
        {"platform values",
         {"nme.geom.Point", "nme.geom.Rectangle", "nme.geom.Matrix", "nme.geom.ColorTransform", "nme.geom.Transform",
          "nme.events.Event", "nme.events.EventDispatcher", "nme.events.JoystickEvent", "nme.events.KeyboardEvent",
          "nme.events.MouseEvent", "nme.events.TouchEvent", "nme.filters.BitmapFilter", "nme.text.Font",
          "nme.text.TextFormat", "nme.media.Sound", "nme.media.SoundChannel", "nme.media.SoundTransform",
          "nme.net.URLRequest", "nme.installer.Assets", "nme.utils.ByteArray", "nme.utils.Timer", "Array",
          "DynamicObject", "EnumValue"},
         [](World& w, const Dynamic& o) {
             // A shared list of calls covering all these value types; each class answers only some
             // of them.
             call(o, "clone");
             call(o, "toString");
             call(o, "normalize", {1.0});
             call(o, "invert");
             call(o, "play");
             call(o, "stop");
             call(o, "start");
             call(o, "dispatchEvent", {Dynamic(rt::make<nme::events::Event>("x"))});
             w.frames(3);
         },
         [](World&, const rt::ClassInfo& cls) -> Dynamic {
             // Tries a string argument first, then a number.
             if (auto o = rt::createInstance(cls, {"x"})) return Dynamic(o);
             return Dynamic(rt::createInstance(cls, {10.0}));
         }},
    };
    return table;
}

const Family* familyOf(const std::string& cls) {
    // Linear search in table order; returns null for any class that is not listed.
    for (const Family& f : families())
        for (const std::string& c : f.classes)
            if (c == cls) return &f;
    return nullptr;
}

// The values a careless caller writes.
std::vector<std::pair<std::string, Dynamic>> hostileValues(const Dynamic& self) {
    // Six values, matching the bound of the v loop in sweepMember. "itself" is the subject, which
    // is null when none could be made. 2^31 is one past the largest int, passed as a double.
    return {{"null", Dynamic()},
            {"-1", Dynamic(-1)},
            {"2^31", Dynamic(2147483648.0)},
            {"NaN", Dynamic(std::nan(""))},
            {"itself", self},
            {"another class's object", Dynamic(rt::make<nme::geom::Rectangle>(1.0, 2.0, 3.0, 4.0))}};
}

Dynamic makeSubject(World& w, const rt::ClassInfo& cls, const Family& f) {
    // A default construction wins; the family's make runs only when that yields nothing, and a
    // missing make gives a null Dynamic.
    if (auto o = rt::createInstance(cls, {})) return Dynamic(o);
    return f.make ? f.make(w, cls) : Dynamic();
}

// One class.member in this process: every hostile value, by property and by field access, each on
// a fresh world and object. Returns normally when nothing faulted.
void sweepMember(const rt::ClassInfo& cls, const std::string& member, bool isStatic) {
    // Precondition: the class is listed. The sweep test skips unlisted classes before calling
    // this.
    const Family& f = *familyOf(cls.name());
    // The first pass writes by property, the second by field access.
    for (bool field : {false, true})
        for (int v = 0; v < 6; ++v) {
            // Clears statics before each fresh world, so a hostile write to a static cannot carry
            // into the next value.
            rt::resetStatics();
            World w;
            Dynamic subject;
            // If construction throws rt::Error, subject stays null and the write below still runs.
            tolerate([&] { subject = makeSubject(w, cls, f); });
            // Built after the subject, so "itself" refers to this case's object.
            const auto values = hostileValues(subject);
            tolerate([&] {
                // Static members are written on the class and ignore the subject; instance members
                // are written through the subject.
                if (isStatic) rt::setStatic(cls, member, values[std::size_t(v)].second);
                else if (field) rt::setField(subject, member, values[std::size_t(v)].second);
                else rt::setProperty(subject, member, values[std::size_t(v)].second);
            });
            // One tolerate covers the whole run, so the first rt::Error raised by any call in it
            // ends that run.
            tolerate([&] { f.run(w, subject); });
            // Two more frames after the operations, so faults that surface only during update or
            // render still show up.
            tolerate([&] { w.frames(2); });
            if (isStatic && field) break;  // statics have one kind of write
        }
    // Leaves statics cleared for whatever runs next in this process.
    rt::resetStatics();
}

struct Outcome {
    std::string label;
    // Label is "class.member".
    std::string fault;  // empty: passed
};

// Runs one case in a child; a hang is cut by an alarm.
Outcome runInChild(const std::string& label, const std::function<void()>& body) {
    // mkstemp replaces the Xs with a unique suffix and opens the file. After fork, the child and
    // the parent share that descriptor.
    char path[] = "/tmp/bynamesweep-XXXXXX";
    const int log = mkstemp(path);
    const pid_t pid = fork();
    if (pid == 0) {
        // Sends the child's stderr and stdout into the log, so sanitizer reports and
        // uncaught-exception lines can be searched afterwards.
        dup2(log, 2);
        dup2(log, 1);
        // SIGALRM's default action kills the child after 20 seconds; the parent reads that signal
        // as a hang.
        alarm(20);
        try {
            body();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "uncaught exception: %s\n", e.what());
            std::fflush(stderr);
            _exit(3);
        }
        // _exit skips atexit handlers, static destructors and stdio flushing inherited from the
        // test process, so every stream is flushed here first.
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // The log is read back by path only after the child has ended, then removed.
    close(log);
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    unlink(path);
    const std::string out = text.str();
    Outcome o{label, {}};
    // Returns the whole line that contains key. Example: in "a\nERROR: X\nb" the key is found at
    // 2, the newline before it is at 1 so start is 2, and the next newline is at 10, giving
    // "ERROR: X". With no newline after the key, substr runs to the end.
    auto firstLineWith = [&](const std::string& key) {
        auto at = out.find(key);
        if (at == std::string::npos) return std::string();
        auto start = out.rfind('\n', at);
        start = start == std::string::npos ? 0 : start + 1;
        return out.substr(start, out.find('\n', at) - start);
    };
    // A signal or a nonzero exit status is recorded first.
    if (WIFSIGNALED(status))
        o.fault = WTERMSIG(status) == SIGALRM ? "hang (no end within 20 s)" : std::string("signal ") + strsignal(WTERMSIG(status));
    else if (WEXITSTATUS(status) != 0)
        o.fault = "exit " + std::to_string(WEXITSTATUS(status));
    // A matching log line is appended even when the child exited 0, so a report that did not stop
    // the process still counts as a fault.
    for (const char* key : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer", "uncaught exception"}) {
        const std::string line = firstLineWith(key);
        if (!line.empty()) o.fault += (o.fault.empty() ? "" : ": ") + line;
    }
    return o;
}

// Null members and methods are excluded, so only fields and properties are written.
bool isDataMember(const rt::Member* m) { return m && !m->isMethod; }

}  // namespace sweep

TEST(ByNameSweep, EveryRegisteredClassHasAnEntryInTheTable) {
    for (const rt::ClassInfo* cls : rt::allClasses()) {
        // Object is the root class and is exempt from the table.
        if (cls->name() == "Object") continue;
        EXPECT_NE(sweep::familyOf(cls->name()), nullptr)
            << cls->name() << " has no entry in the sweep's table of class families: list its ordinary operations";
    }
}

// SWEEP_ONLY=<class name prefix> narrows the run while a fault is being fixed.
TEST(ByNameSweep, HostileWritesByNameNeverCrashOrHang) {
    // A prefix match through rfind(only, 0) == 0: for example, "com.brimlet.masks" keeps only the
    // mask classes.
    const char* only = std::getenv("SWEEP_ONLY");
    std::vector<sweep::Outcome> faults;
    int cases = 0;
    for (const rt::ClassInfo* cls : rt::allClasses()) {
        if (cls->name() == "Object" || !sweep::familyOf(cls->name())) continue;
        if (only && cls->name().rfind(only, 0) != 0) continue;
        std::vector<std::pair<std::string, bool>> members;
        // Instance data members are collected with false and static ones with true; that flag
        // selects setStatic in sweepMember.
        for (const std::string& n : cls->instanceMemberNames())
            if (sweep::isDataMember(cls->findMember(n))) members.emplace_back(n, false);
        for (const std::string& n : cls->staticMemberNames())
            if (sweep::isDataMember(cls->findStatic(n))) members.emplace_back(n, true);
        for (const auto& [name, isStatic] : members) {
            ++cases;
            // Each member runs in its own child process, so a crash in one case is recorded and
            // the loop continues with the next.
            auto o = sweep::runInChild(cls->name() + "." + name,
                                       [&, n = name, s = isStatic] { sweep::sweepMember(*cls, n, s); });
            if (!o.fault.empty()) faults.push_back(o);
        }
    }
    std::string list;
    for (const auto& f : faults) list += "\n  " + f.label + ": " + f.fault;
    // Lists every faulting member on its own line, under a count out of all cases run.
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << cases << " members fault after a hostile write:" << list;
}
