// The sound form of the same class: the work is in construct(), which reaches the base's.
#include "rt/BrimClass.h"

class Base : public rt::Object {
    BRIM_CLASS(Base, rt::Object)
public:
    double base = 0;
    void construct(double v) { base = v; }
};

class Child : public Base {
    BRIM_CLASS(Child, Base)
public:
    double value = 0;
    void construct(double v) {
        value = v;
        Base::construct(v);
    }
};

int main() { return rt::make<Child>(2.0)->value > 0 ? 0 : 1; }
