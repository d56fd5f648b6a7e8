// Must not compile: make<Child>(2.0) would run the inherited construct(double) and skip Child(double).
#include "rt/BrimClass.h"

class Base : public rt::Object {
    BRIM_CLASS(Base, rt::Object)
public:
    void construct(double) {}
};

class Child : public Base {
    BRIM_CLASS(Child, Base)
public:
    Child() = default;
    explicit Child(double v) : value(v) {}
    double value = 0;
};

int main() { return rt::make<Child>(2.0)->value > 0 ? 0 : 1; }
