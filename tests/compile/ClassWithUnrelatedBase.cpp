// Must not compile: Circle names a base it does not derive from, so the registry would give it
// Label's members and parent.
#include "rt/BrimClass.h"

class Shape : public rt::Object {
    BRIM_CLASS(Shape, rt::Object)
};

class Label : public rt::Object {
    BRIM_CLASS(Label, rt::Object)
};

class Circle : public Shape {
    BRIM_CLASS(Circle, Label)
};

int main() { return 0; }
