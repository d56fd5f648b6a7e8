// The sound form: each class names the nearest registered class it derives from; a class between
// them that is not registered (Rounded) is passed over.
#include "rt/BrimClass.h"

class Shape : public rt::Object {
    BRIM_CLASS(Shape, rt::Object)
};

class Rounded : public Shape {};

class Circle : public Rounded {
    BRIM_CLASS(Circle, Shape)
};

int main() { return 0; }
