#pragma once
// One touch point, from its begin event to its end event.

#include "rt/Reflect.h"

namespace com::brimlet::utils {

class Touch : public rt::Object {
    BRIM_CLASS(Touch, rt::Object)
public:
    Touch(double x_, double y_, int id_) : id(id_), x(x_), y(y_) {}

    // The platform's touch point id.
    int id;
    // Stage coordinates: window pixels, before the screen's scale.
    double x;
    double y;
    // Seconds since the touch began.
    double time = 0;

    // End of step: the touch grows older by the step's length.
    virtual void update();
    // Only in the step that follows the begin event (while no time has passed).
    virtual bool get_pressed() const;
    // The position in the scene: the stage position moved by the camera.
    virtual double get_sceneY() const;
    virtual double get_sceneX() const;
};

}  // namespace com::brimlet::utils
