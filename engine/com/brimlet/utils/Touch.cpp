/*
 * Tracks a touch's stage position and its age. update adds Brim::elapsed to time at each end of
 * step, and pressed stays true only while time is still exactly 0. sceneX and sceneY add the
 * camera's offset, or nothing while Brim::camera is null.
 */
#include "com/brimlet/utils/Touch.h"

#include "com/brimlet/Brim.h"
#include "nme/geom/Point.h"

namespace com::brimlet::utils {

BRIM_REFLECT(Touch, "com.brimlet.utils.Touch") {
    r.field("id", &Touch::id)
        .field("x", &Touch::x)
        .field("y", &Touch::y)
        .field("time", &Touch::time)
        .property("pressed", &Touch::get_pressed)
        .property("sceneX", &Touch::get_sceneX)
        .property("sceneY", &Touch::get_sceneY)
        .method("update", &Touch::update)
        .constructor<double, double, int>();
}

void Touch::update() { time += Brim::elapsed; }

bool Touch::get_pressed() const { return time == 0; }

double Touch::get_sceneX() const { return x + (Brim::camera ? Brim::camera->x : 0); }

double Touch::get_sceneY() const { return y + (Brim::camera ? Brim::camera->y : 0); }

}  // namespace com::brimlet::utils
