#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;
typedef struct _cairo_scaled_font cairo_scaled_font_t;
typedef struct _cairo_surface cairo_surface_t;
typedef union pixman_image pixman_image_t;

namespace nme::text {

// A text broken into lines and words and placed inside a field: what TextField measures and
// what the renderer draws. Text sits inside a margin of 2 pixels on every side.
struct TextLayout {
    static constexpr double GUTTER = 2;

    enum class Align { Left, Right, Center, Justify };
    struct Style {
        cairo_font_face_t* face = nullptr;
        double size = 12;
        std::uint32_t color = 0;  // 0xRRGGBB
        Align align = Align::Left;
        double leading = 0;
    };
    struct Word {
        std::string text;
        double x = 0;  // from the line's left edge
        double width = 0;
    };
    struct Line {
        std::vector<Word> words;
        double width = 0;
        bool endsParagraph = true;
    };

    Style style;
    std::vector<Line> lines;
    double ascent = 0, lineHeight = 0;
    double textWidth = 0, textHeight = 0;

    // Lines break at "\n" (and "\r"); with wordWrap also where words pass fieldWidth − 4. Byte
    // sequences that are not UTF-8 show as U+FFFD.
    void build(const std::string& text, const Style& s, bool wordWrap, double fieldWidth);
    // Draws in field coordinates (the cairo transform maps the field to the target), in the
    // colour with `alpha`, clipped to the field's box. Glyphs are filled as outlines, so no
    // glyph image of any size stays cached behind the text; under a transform that only moves,
    // the field's coverage is kept as a mask and reused, placed on whole pixels.
    void draw(cairo_t* cr, double fieldWidth, double fieldHeight, double red, double green, double blue,
              double alpha) const;

    // What draw() gives under a transform that only moves the field by (tx, ty), blended
    // straight into premultiplied ARGB32 pixels and kept inside the box [x0, x1) × [y0, y1) of
    // them: the kept coverage in one colour, with none of cairo's per-call allocations. False,
    // with nothing drawn, when no coverage can be kept for this field (the caller then draws).
    // `pixels` may hold only the `height` rows from row `top` on (a band of a larger frame).
    bool blend(std::uint32_t* pixels, int width, int height, int stride, int x0, int y0, int x1, int y1, double tx,
               double ty, double fieldWidth, double fieldHeight, double red, double green, double blue,
               double alpha, int top = 0) const;
    // Whether blend() can draw this field so moved, short of running out of memory.
    bool blends(double tx, double ty, double fieldWidth, double fieldHeight, double alpha) const;

    // Fields larger than this are filled from their outlines at every draw instead.
    static constexpr double MAX_MASK_PIXELS = 4 << 20;

private:
    struct SurfaceRelease {
        void operator()(cairo_surface_t* s) const;
    };
    struct ImageRelease {
        void operator()(pixman_image_t* i) const;
    };
    // What a field whose text changes keeps so that laying it out and covering it again asks
    // for no memory: the glyph array cairo fills, and each glyph's coverage (TextLayout.cpp).
    struct Scratch;
    struct ScratchRelease {
        void operator()(Scratch* s) const;
    };
    // The ink of the text in the field's box, as a mask of its bounding pixels.
    struct Coverage {
        bool made = false, tooLarge = false;
        int x = 0, y = 0;                       // the mask's place in the field
        int w = 0, h = 0;                       // its size in pixels; 0 when there is no ink
        double width = 0, height = 0;           // the field's box it was made for
    };
    mutable Coverage _coverage;
    // The mask's pixels (A8), at least w x h, kept from one coverage to the next and zero
    // outside the box in use (_maskW x _maskH), so either draw path may take all of it.
    mutable std::unique_ptr<cairo_surface_t, SurfaceRelease> _mask;
    mutable std::unique_ptr<pixman_image_t, ImageRelease> _maskImage;  // the same pixels, for blend()
    mutable int _maskW = 0, _maskH = 0;
    // The colour blend() last drew in, as a solid image, and its premultiplied 16-bit channels.
    mutable std::unique_ptr<pixman_image_t, ImageRelease> _solid;
    mutable std::uint16_t _solidColour[4] = {};
    mutable std::unique_ptr<Scratch, ScratchRelease> _scratch;
    std::string _valid;       // the text as laid out, made valid UTF-8
    std::string _word;        // a word being measured
    std::vector<Line> _spare; // lines of earlier layouts, kept for their room

    Scratch& scratch() const;
    double advance(cairo_scaled_font_t* font, const std::string& s) const;
    // Calls visit(glyphs, count) for the glyphs of each word that may touch the box from
    // (left, top) to (right, bottom), placed in field coordinates; with `snap`, on whole
    // user-space pixels. False when the face gives no font.
    template <class Visit>
    bool glyphs(double fieldWidth, double left, double top, double right, double bottom, bool snap,
                Visit&& visit) const;
    // Adds to the path the outlines of those glyphs.
    bool outline(cairo_t* cr, double fieldWidth, double left, double top, double right, double bottom,
                 bool snap) const;
    // The coverage for a box of that size, made when missing; false when the box is too large
    // to keep one.
    bool coverage(double fieldWidth, double fieldHeight) const;
    // The coverage filled from the whole outline at once.
    bool fill(double fieldWidth, double fieldHeight) const;
    // The coverage put together from each glyph's own; false when that could differ from fill().
    bool fromGlyphs(double fieldWidth, double fieldHeight) const;
    // The mask storage, made or grown to hold w x h (or the room given, when it grows), all of
    // it zero.
    bool clearedMask(int w, int h, int roomW, int roomH) const;
};

}  // namespace nme::text
