/*
 * Names the three pixel-snapping modes as string constants, compared by their text.
 */
#pragma once

#include <string>

namespace nme::display {

struct PixelSnapping {
    static inline const std::string NEVER = "never";
    static inline const std::string AUTO = "auto";
    static inline const std::string ALWAYS = "always";
};

}  // namespace nme::display
