// Must not compile: Child has no BRIM_CLASS of its own, so it would pass for Base (its name, its
// members by name, its making by name). MakeWithConstruct is the sound form.
#include "rt/BrimClass.h"

class Base : public rt::Object {
    BRIM_CLASS(Base, rt::Object)
public:
    double base = 0;
    void construct(double v) { base = v; }
};

class Child : public Base {
public:
    double value = 0;
    void construct(double v) {
        value = v;
        Base::construct(v);
    }
};

int main() { return rt::make<Child>(2.0)->value > 0 ? 0 : 1; }
