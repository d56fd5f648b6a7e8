#pragma once

#include <string>

namespace nme::display {

// Blend modes are names; an empty name (the null mode) draws as NORMAL.
struct BlendMode {
    static inline const std::string NORMAL = "normal";
    static inline const std::string ADD = "add";
    static inline const std::string MULTIPLY = "multiply";
    static inline const std::string SCREEN = "screen";
    static inline const std::string INVERT = "invert";

    enum class Op { Normal, Add, Multiply, Screen, Invert };
    // Unknown names draw as NORMAL.
    static Op parse(const std::string& name);
};

}  // namespace nme::display
