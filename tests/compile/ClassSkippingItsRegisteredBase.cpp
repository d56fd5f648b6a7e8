// Must not compile: Circle names Shape but derives from the registered Round in between, whose
// members by name it would lose.
#include "rt/BrimClass.h"

class Shape : public rt::Object {
    BRIM_CLASS(Shape, rt::Object)
};

class Round : public Shape {
    BRIM_CLASS(Round, Shape)
};

class Circle : public Round {
    BRIM_CLASS(Circle, Shape)
};

int main() { return 0; }
