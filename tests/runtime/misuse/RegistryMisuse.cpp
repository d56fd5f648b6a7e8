// A program whose class registers wrongly, one misuse per build (MISUSE_<case>; none for the sound
// form): it must stop before its entry with the registry's error naming the class and member.
// RegistryTest runs each build.

#include <cstdio>

#include "rt/Reflect.h"
#include "rt/Startup.h"

namespace misuse {

// Registered under "misuse.Widget"; each registration branch below reuses these members, so one
// class serves every misuse build.
class Widget : public rt::Object {
    BRIM_CLASS(Widget, rt::Object)
public:
    double x = 0;
    double y = 0;
    static int count;
    double get_y() const { return y; }
    int area(int w, int h) { return w * h; }
    static int twice(int v) { return 2 * v; }
    void construct(double nx) { x = nx; }
};
int Widget::count = 0;

BRIM_REFLECT(Widget, "misuse.Widget") {
#if defined(MISUSE_MemberTwice)
    // Two fields under the same name "x", even though they point at different members.
    r.field("x", &Widget::x).field("x", &Widget::y);
#elif defined(MISUSE_PropertyBesideItsOwnAccessor)
    // The getter already backs property "y", and is then registered again as an ordinary method.
    r.property("y", &Widget::get_y).method("get_y", &Widget::get_y);
#elif defined(MISUSE_StaticTwice)
    // A static field and a static method share the name "count".
    r.staticField("count", &Widget::count).staticMethod("count", &Widget::twice);
#elif defined(MISUSE_MethodDefaults)
    // area takes two parameters but is given three defaults.
    r.method("area", &Widget::area, {1, 2, 3});
#elif defined(MISUSE_StaticMethodDefaults)
    // twice takes one parameter but is given two defaults.
    r.staticMethod("twice", &Widget::twice, {1, 2});
#elif defined(MISUSE_ConstructorDefaults)
    // One constructor argument, two defaults.
    r.constructor<double>({0.0, 1.0});
#elif defined(MISUSE_StaticAndInstance)
    // An instance field and a static member share the name "x".
    r.field("x", &Widget::x).staticMethod("x", &Widget::twice);
#elif defined(MISUSE_InstanceAfterStatic)
    // Same clash as above, but with the static registered first and the instance member second.
    r.staticField("count", &Widget::count).method("count", &Widget::area);
#elif defined(MISUSE_EmptyMemberName)
    r.field("", &Widget::x);
#elif defined(MISUSE_EmptyStaticName)
    r.staticField("", &Widget::count);
#elif defined(MISUSE_WithoutRunMain)
    // Same duplicate as MemberTwice; this build differs only in how main starts the runtime.
    r.field("x", &Widget::x).field("x", &Widget::y);
#else
    // The sound form. Each default list matches its arity: {1, 2} for area's w and h, and {0.0}
    // for the single double.
    r.field("x", &Widget::x).field("y", &Widget::y).method("area", &Widget::area, {1, 2}).constructor<double>({0.0});
#endif
}

#if defined(MISUSE_NameTaken) || defined(MISUSE_ClassNameEmpty) || defined(MISUSE_ClassNameLeadingDot) || \
    defined(MISUSE_ClassNameTrailingDot) || defined(MISUSE_ClassNameEmptyPart)
class Gadget : public rt::Object {
    BRIM_CLASS(Gadget, rt::Object)
};
#if defined(MISUSE_NameTaken)
// A second class claims the name Widget already registered.
BRIM_REFLECT(Gadget, "misuse.Widget") {}
#elif defined(MISUSE_ClassNameEmpty)
// Empty names, and names with an empty dotted part, for the class itself.
BRIM_REFLECT(Gadget, "") {}
#elif defined(MISUSE_ClassNameLeadingDot)
BRIM_REFLECT(Gadget, ".A") {}
#elif defined(MISUSE_ClassNameTrailingDot)
BRIM_REFLECT(Gadget, "pkg.") {}
#else
BRIM_REFLECT(Gadget, "pkg..A") {}
#endif
#endif

}  // namespace misuse

int main() {
#if defined(MISUSE_WithoutRunMain)
    // A program that starts the runtime itself.
    rt::initStatics();
    // This line shows the entry was reached; in a misuse build it must not appear.
    std::puts("entry ran");
    return 0;
#else
    // The entry lambda is handed to runMain instead of being run here directly.
    return rt::runMain([] { std::puts("entry ran"); });
#endif
}
