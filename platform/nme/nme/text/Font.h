#pragma once

#include <string>

#include "rt/Reflect.h"

typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;

namespace nme::text {

// A font loaded from a TrueType file. Loading registers the face under its family name, so a
// TextFormat naming that font finds it. A file that is missing or not a font gives a Font with
// an empty name, and text formatted with it uses the default face; a trace line names the file
// and the reason, once per file.
class Font : public rt::Object {
    BRIM_CLASS(Font, rt::Object)
public:
    explicit Font(const std::string& path = "");

    const std::string& get_fontName() const { return _fontName; }

    // The face registered under `name`, else the default face (never null).
    static cairo_font_face_t* faceFor(const std::string& name);
    // The face at `size` pixels, cached per face and size (null for sizes that are not positive).
    static cairo_scaled_font_t* scaledFont(cairo_font_face_t* face, double size);

    // Forgets every loaded face and cached size, for tests and fuzzing that load many files: no
    // text laid out before may be drawn after.
    static void clearCache();

private:
    std::string _fontName;
};

}  // namespace nme::text
