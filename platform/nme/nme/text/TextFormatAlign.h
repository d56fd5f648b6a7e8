#pragma once

#include <string>

namespace nme::text {

// Alignment names as TextFormat.align holds them; any other name aligns left.
struct TextFormatAlign {
    static inline const std::string LEFT = "left";
    static inline const std::string RIGHT = "right";
    static inline const std::string CENTER = "center";
    static inline const std::string JUSTIFY = "justify";
};

}  // namespace nme::text
