#pragma once

#include "rt/Reflect.h"

namespace nme::media {

// Volume (1 is full; more is allowed and clipped on output) and pan (-1 left to 1 right).
class SoundTransform : public rt::Object {
    BRIM_CLASS(SoundTransform, rt::Object)
public:
    explicit SoundTransform(double volume_ = 1, double pan_ = 0) : volume(volume_), pan(pan_) {}

    double volume;
    double pan;
};

}  // namespace nme::media
