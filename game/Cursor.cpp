#include "Cursor.h"

#include "GameScene.h"
#include "com/brimlet/Brim.h"
#include "com/brimlet/Screen.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/utils/Input.h"

using com::brimlet::Brim;

BRIM_REFLECT(Cursor, "Cursor") {
    r.method("update", &Cursor::update).constructor<>();
}

void Cursor::construct() {
    Entity::construct();
    set_graphic(rt::make<com::brimlet::graphics::Image>(rt::Dynamic("gfx/Cursor.png")));
    y = 450;
    width = 15;
    height = 16;
    // The hitbox spans x + 1 to x + 16.
    originX = -1;
    originY = 0;
    set_layer(0);
}

void Cursor::update() {
    x = com::brimlet::utils::Input::get_mouseX() - width * 0.5;
    // 16, not the width: with originX -1 the hitbox then ends exactly at the screen's right edge.
    const double right = Brim::screen->width - 16;
    if (x < 0) {
        x = 0;
    } else if (x > right) {
        x = right;
    }
    // Runs on after a loss too: touching a stopped bar calls lose again.
    auto scene = rt::dynamicCast<GameScene>(Brim::get_scene());
    if (!scene) return;
    if (collide("Doom", x, y)) scene->lose();
    scene->cursorX = x;
}
