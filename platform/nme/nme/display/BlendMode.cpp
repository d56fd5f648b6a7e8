/*
 * Maps a blend mode name to its Op by exact, case-sensitive comparison. An empty or unrecognised
 * name gives Op::Normal.
 */
#include "nme/display/BlendMode.h"

namespace nme::display {

BlendMode::Op BlendMode::parse(const std::string& name) {
    if (name == MULTIPLY) return Op::Multiply;
    if (name == INVERT) return Op::Invert;
    if (name == ADD) return Op::Add;
    if (name == SCREEN) return Op::Screen;
    return Op::Normal;
}

}  // namespace nme::display
