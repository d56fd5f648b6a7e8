// Must not compile: Rounded is not registered, so its registry entry would be Shape's and Circle
// would be filed under a parent other than the one it names.
#include "rt/BrimClass.h"

class Shape : public rt::Object {
    BRIM_CLASS(Shape, rt::Object)
};

class Rounded : public Shape {};

class Circle : public Rounded {
    BRIM_CLASS(Circle, Rounded)
};

int main() { return 0; }
