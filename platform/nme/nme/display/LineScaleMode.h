#pragma once

#include <string>

namespace nme::display {

// NONE keeps a line's thickness in pixels whatever the transform; NORMAL scales it.
struct LineScaleMode {
    static inline const std::string NORMAL = "normal";
    static inline const std::string NONE = "none";
    static inline const std::string VERTICAL = "vertical";
    static inline const std::string HORIZONTAL = "horizontal";
};

}  // namespace nme::display
