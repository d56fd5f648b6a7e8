/*
 * Registers volume and pan for reflection, with a constructor defaulting to 1 and 0.
 */
#include "nme/media/SoundTransform.h"

namespace nme::media {

BRIM_REFLECT(SoundTransform, "nme.media.SoundTransform") {
    r.field("volume", &SoundTransform::volume).field("pan", &SoundTransform::pan).constructor<double, double>({1.0, 0.0});
}

}  // namespace nme::media
