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

rt::Ref<Doom> Doom::init(double x) {
    // About one bar in four is aimed at the point 8 pixels right of the cursor.
    if (Brim::get_random() > 0.25) {
        this->x = x;
    } else if (auto scene = rt::dynamicCast<GameScene>(Brim::get_scene())) {
        this->x = scene->cursorX + 8 - width * 0.5;
    } else {
        this->x = x;
    }
    const double right = Brim::screen->width - width;
    if (this->x < 0) {
        this->x = 0;
    } else if (this->x > right) {
        this->x = right;
    }
    y = -height;
    return rt::Ref<Doom>(this);
}

void Doom::update() {
    y += speed * Brim::elapsed;
    // Still tested against the cursor in this step; the scene retires it at the step's end.
    if (y >= Brim::screen->height) Brim::get_scene()->recycle(rt::Ref<Doom>(this));
}
