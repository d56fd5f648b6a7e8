#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_font_face cairo_font_face_t;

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
    // colour with `alpha`, clipped to the field's box.
    void draw(cairo_t* cr, double fieldWidth, double fieldHeight, double red, double green, double blue,
              double alpha) const;
};

}  // namespace nme::text
