#include "nme/text/Font.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <filesystem>

#include "nme/io/InputFile.h"
#include "nme/io/LoadFailure.h"

namespace nme::text {

BRIM_REFLECT(Font, "nme.text.Font") {
    r.property("fontName", &Font::get_fontName).constructor<std::string>({""});
}

namespace {

constexpr std::size_t MAX_SCALED_FONTS = 64;

// FreeType itself, kept for the whole run: it holds no state of ours.
FT_Library library() {
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return lib;
}

const cairo_user_data_key_t faceKey{};

void releaseFace(void* face) { FT_Done_Face(static_cast<FT_Face>(face)); }

// A new face of the file; null, with the reason in `error`, when FreeType cannot read it as a
// scalable font.
cairo_font_face_t* openFace(const std::string& path, std::string& family, std::string& error) {
    if (!library()) {
        error = "no font engine";
        return nullptr;
    }
    // A named pipe or a folder is refused here, before FreeType could wait on it.
    if (!io::InputFile().open(path, error)) return nullptr;
    FT_Face ft = nullptr;
    if (FT_New_Face(library(), path.c_str(), 0, &ft) != 0 || !ft) {
        error = "not a font file";
        return nullptr;
    }
    if (!FT_IS_SCALABLE(ft) || ft->num_glyphs <= 0) {
        error = "not a scalable font with glyphs";
        FT_Done_Face(ft);
        return nullptr;
    }
    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
    if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS ||
        cairo_font_face_set_user_data(face, &faceKey, ft, releaseFace) != CAIRO_STATUS_SUCCESS) {
        error = "cairo cannot use the face";
        cairo_font_face_destroy(face);
        FT_Done_Face(ft);
        return nullptr;
    }
    family = ft->family_name ? ft->family_name : std::filesystem::path(path).stem().string();
    return face;
}

// The face of text whose font was not loaded. The set-up script installs this one; without it,
// cairo's own sans-serif choice. Read once for the whole run, as FreeType itself: it comes from
// the system, not from anything the program loads, so a reset has nothing to take back.
cairo_font_face_t* defaultFace() {
    static cairo_font_face_t* const face = [] {
        std::error_code ec;
        for (const char* dir : {"/usr/share/fonts/truetype/dotgothic16", "/usr/share/fonts/opentype/dotgothic16"}) {
            for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
                std::string family, error;
                if (cairo_font_face_t* f = openFace(entry.path().string(), family, error)) return f;
            }
        }
        return cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    }();
    return face;
}

}  // namespace

BRIM_STATE_START(Font, 100) {
    // Never reset: it tells each state's faces from an earlier state's.
    static std::uint64_t lastGeneration = 0;
    State s;
    s.generation = ++lastGeneration;
    return s;
}

Font::State::~State() {
    for (auto& [key, font] : recent) cairo_scaled_font_destroy(font);
    // Each face's FreeType face goes with it, once cairo lets go of the face too.
    for (auto& [path, face] : byPath) cairo_font_face_destroy(face);
}

void Font::State::swap(State& other) noexcept {
    byPath.swap(other.byPath);
    byName.swap(other.byName);
    recent.swap(other.recent);
    scaled.swap(other.scaled);
    std::swap(generation, other.generation);
}

cairo_font_face_t* Font::loadFace(const std::string& path, std::string& family, std::string& error) {
    auto found = state.byPath.find(path);
    if (found != state.byPath.end()) {
        for (auto& [name, face] : state.byName)
            if (face == found->second) family = name;
        // Another file of the same family may have taken the name since.
        if (family.empty()) {
            auto* ft = static_cast<FT_Face>(cairo_font_face_get_user_data(found->second, &faceKey));
            if (ft && ft->family_name) family = ft->family_name;
        }
        return found->second;
    }
    cairo_font_face_t* face = openFace(path, family, error);
    if (!face) return nullptr;
    state.byPath[path] = face;
    state.byName[family] = face;
    return face;
}

Font::Font(const std::string& path) {
    if (path.empty()) return;
    std::string family, error;
    if (loadFace(path, family, error)) _fontName = family;
    else NME_LOAD_FAILED("font", path, error);
}

cairo_font_face_t* Font::faceFor(const std::string& name) {
    auto it = state.byName.find(name);
    return it != state.byName.end() ? it->second : defaultFace();
}

cairo_scaled_font_t* Font::scaledFont(cairo_font_face_t* face, double size) {
    if (!face || !(size > 0) || !std::isfinite(size)) return nullptr;
    State& reg = state;
    const State::Size key{face, size};
    auto it = reg.scaled.find(key);
    if (it != reg.scaled.end()) {
        auto entry = it->second;
        if (cairo_scaled_font_status(entry->second) == CAIRO_STATUS_SUCCESS) {
            reg.recent.splice(reg.recent.begin(), reg.recent, entry);
            return entry->second;
        }
        // An error state is final in cairo: every later use would measure 0 and draw nothing.
        cairo_scaled_font_destroy(entry->second);
        reg.recent.erase(entry);
        reg.scaled.erase(it);
    }
    if (reg.scaled.size() >= MAX_SCALED_FONTS) {
        cairo_scaled_font_destroy(reg.recent.back().second);
        reg.scaled.erase(reg.recent.back().first);
        reg.recent.pop_back();
    }
    cairo_matrix_t fontMatrix, ctm;
    cairo_matrix_init_scale(&fontMatrix, size, size);
    cairo_matrix_init_identity(&ctm);
    // Cairo draws with the font made from the target's options merged with the font's own:
    // starting from a bitmap's options makes that the very font cached here, not a second one.
    cairo_surface_t* bitmap = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_surface_get_font_options(bitmap, options);
    cairo_surface_destroy(bitmap);
    // Unhinted metrics keep widths proportional to the size.
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_scaled_font_t* font = cairo_scaled_font_create(face, &fontMatrix, &ctm, options);
    cairo_font_options_destroy(options);
    if (cairo_scaled_font_status(font) != CAIRO_STATUS_SUCCESS) {
        cairo_scaled_font_destroy(font);
        return nullptr;
    }
    reg.recent.emplace_front(key, font);
    reg.scaled[key] = reg.recent.begin();
    return font;
}

}  // namespace nme::text
