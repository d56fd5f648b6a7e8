#pragma once

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <utility>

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

    // Changes whenever the faces are let go (a reset of the process's state), so that text laid
    // out with one of them is laid out again.
    static std::uint64_t generation() { return state.generation; }

private:
    std::string _fontName;

    // Process-wide state: the faces loaded, by file and by family name, and the faces at the sizes
    // in use, most recently used first (cairo itself keeps the last few hundred released ones, so
    // this list only bounds what stays referenced beyond that). It owns them: a reset lets them
    // all go. The default face is the system's, read once for the whole run.
    struct State {
        using Size = std::pair<cairo_font_face_t*, double>;
        using Recent = std::list<std::pair<Size, cairo_scaled_font_t*>>;
        std::map<std::string, cairo_font_face_t*> byPath;
        std::map<std::string, cairo_font_face_t*> byName;
        Recent recent;
        std::map<Size, Recent::iterator> scaled;
        std::uint64_t generation = 0;

        State() = default;
        State(State&& other) noexcept : State() { swap(other); }
        State& operator=(State&& other) noexcept {
            swap(other);
            return *this;
        }
        ~State();
        void swap(State& other) noexcept;
    };
    BRIM_STATE;

    // A face of the file, loaded once; null, with the reason in `error`, when FreeType cannot read
    // it as a scalable font.
    static cairo_font_face_t* loadFace(const std::string& path, std::string& family, std::string& error);
};

}  // namespace nme::text
