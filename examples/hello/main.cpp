// The smallest complete game on Brimlet: an orange box slides across the window, again and again,
// through a grey post, and says so each time it reaches the post. The debug console is on: the key
// left of 1 (`) pauses the game; the bar at the top then steps it or shows the log.

#include "com/brimlet/Brim.h"
#include "com/brimlet/Engine.h"
#include "com/brimlet/Entity.h"
#include "com/brimlet/Scene.h"
#include "com/brimlet/TweenType.h"
#include "com/brimlet/debug/Console.h"
#include "com/brimlet/graphics/Image.h"
#include "com/brimlet/graphics/prototype/Rect.h"
#include "com/brimlet/masks/Hitbox.h"
#include "com/brimlet/tweens/misc/VarTween.h"
#include "nme/Lib.h"
#include "rt/Startup.h"
#include "rt/Trace.h"

using namespace com::brimlet;

// An entity with a picture and a mask of the same size.
class Box : public Entity {
    BRIM_CLASS(Box, Entity)
public:
    void construct() {
        Entity::construct(0, 180, graphics::Image::createRect(40, 40, 0xFF8800), rt::make<masks::Hitbox>(40, 40));
    }

    void update() override {
        const bool touching = collide("post", x, y) != nullptr;
        if (touching && !_touching) BRIM_TRACE("the box reached the post");
        _touching = touching;
    }

private:
    bool _touching = false;
};
BRIM_REFLECT(Box, "Box") {}

class Playground : public Scene {
    BRIM_CLASS(Playground, Scene)
public:
    void begin() override {
        // A post: a picture, a hitbox and the type the box looks for.
        auto post = addGraphic(graphics::Image::createRect(20, 120, 0x8899AA), Brim::BASELAYER, 310, 140);
        post->setHitbox(20, 120);
        post->set_type("post");

        // The box's x, named as a string, from where it stands to the right edge; then from the
        // start again. The engine runs in fixed steps (see Hello), so a duration counts steps,
        // not seconds: 120 steps are two seconds at 60 steps a second.
        auto box = add(rt::make<Box>());
        auto slide = rt::make<tweens::misc::VarTween>(nullptr, TweenType::Looping());
        slide->tween(box, "x", 600, 120);
        box->addTween(slide);
    }
};
BRIM_REFLECT(Playground, "Playground") {}

// The game: 640 x 400 logical pixels, 60 fixed steps a second (the last argument: fixed step, so
// a tween's duration counts steps).
class Hello : public Engine {
    BRIM_CLASS(Hello, Engine)
public:
    void construct() { Engine::construct(640, 400, 60, true); }

    void init() override {
        Brim::get_console()->enable();
        Brim::set_scene(rt::make<Playground>());
    }
};
BRIM_REFLECT(Hello, "Hello") {}

int main() {
    return rt::runMain([] {
        nme::Lib::create([] { rt::make<Hello>(); }, 640, 400, 60, 0x223344, nme::Lib::RESIZABLE, "Hello Brimlet");
    });
}
