// Uses the installed engine as a game would: makes entities with masks, asks for a collision and
// reads a member by name, which needs the class tables registered from the installed libraries.
#include <cstdio>

#include "com/brimlet/Entity.h"
#include "com/brimlet/masks/Hitbox.h"
#include "rt/Reflect.h"

int main() {
    using com::brimlet::Entity;
    using com::brimlet::masks::Hitbox;
    auto a = rt::make<Entity>(10.0, 20.0, nullptr, rt::make<Hitbox>(8, 8));
    auto b = rt::make<Entity>(14.0, 24.0, nullptr, rt::make<Hitbox>(8, 8));
    bool hit = a->collideWith(b, a->x, a->y) != nullptr;
    double byName = rt::getProperty(a, "x").asFloat();
    std::printf("width %d, collides %d, x by name %g\n", a->width, hit ? 1 : 0, byName);
    return a->width == 8 && hit && byName == 10.0 ? 0 : 1;
}
