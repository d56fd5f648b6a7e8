#include "Doom.h"

#include "GameScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/Image.h"

using com::brimlet::Brim;

BRIM_REFLECT(Doom, "Doom") {
    r.field("speed", &Doom::speed)
        .field("defaultY", &Doom::defaultY)
        .field("defaultX", &Doom::defaultX)
        .field("direction", &Doom::direction)
        .method("update", &Doom::update)
        .method("init", &Doom::init)
        .constructor<>();
}

void Doom::construct() {
    speed = 300;
    Entity::construct();
    set_graphic(rt::make<com::brimlet::graphics::Image>(rt::Dynamic("gfx/Doom.png")));
    width = 100;
    height = 8;
    originX = 0;
    originY = 0;
    set_type("Doom");
    set_layer(0);
}

rt::Ref<Doom> Doom::init(double startX) {
    // About one bar in four is aimed at the point 8 pixels right of the cursor.
    if (Brim::get_random() > 0.25) {
        x = startX;
    } else if (auto scene = rt::dynamicCast<GameScene>(Brim::get_scene())) {
        x = scene->cursorX + 8 - width * 0.5;
    } else {
        x = startX;
    }
    const double right = Brim::screen->width - width;
    if (x < 0) {
        x = 0;
    } else if (x > right) {
        x = right;
    }
    y = -height;
    return rt::Ref<Doom>(this);
}

void Doom::update() {
    y += speed * Brim::elapsed;
    // Still tested against the cursor in this step; the scene retires it at the step's end.
    if (y >= Brim::screen->height) Brim::get_scene()->recycle(rt::Ref<Doom>(this));
}
