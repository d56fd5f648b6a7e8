/*
 * Paints the console icons, the console logo and the preloader with cairo, on Surfaces sized by
 * ConsoleArt.h. Most icons fill simple paths in one shared colour; the debug icon is a 16 by 16
 * character grid drawn through paintPixels. The logo and the preloader draw a rounded frame with
 * roundedRect and centre the word in pixel text. The logo adds a gradient bar under the word.
 */
#include "ConsoleArt.h"

#include "PixelArt.h"

#include <cmath>

namespace assetgen {

namespace {

constexpr std::uint32_t kIconColour = 0xFFF2F6FFu;

// Adds a closed sub-path going clockwise from the top edge at the top-right corner, with one
// quarter arc of radius r per corner. The caller strokes or fills it.
void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

}  // namespace

void paintPlayIcon(Surface& target) {
    cairo_t* cr = target.cr();
    setSource(cr, kIconColour);
    // A triangle pointing right inside the 16-pixel square.
    cairo_move_to(cr, 4, 2);
    cairo_line_to(cr, 13, 8);
    cairo_line_to(cr, 4, 14);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void paintPauseIcon(Surface& target) {
    cairo_t* cr = target.cr();
    setSource(cr, kIconColour);
    cairo_rectangle(cr, 4, 3, 3, 10);
    cairo_rectangle(cr, 9, 3, 3, 10);
    cairo_fill(cr);
}

void paintStepIcon(Surface& target) {
    cairo_t* cr = target.cr();
    setSource(cr, kIconColour);
    cairo_move_to(cr, 3, 3);
    cairo_line_to(cr, 10, 8);
    cairo_line_to(cr, 3, 13);
    cairo_close_path(cr);
    // The bar joins the same path as the triangle, so one fill paints both.
    cairo_rectangle(cr, 11, 3, 2, 10);
    cairo_fill(cr);
}

void paintDebugIcon(Surface& target) {
    paintPixels(target, 0, 0,
                {
                    "................",
                    "....X......X....",
                    ".....X....X.....",
                    "......XXXX......",
                    ".....XXXXXX.....",
                    ".X..XXXXXXXX..X.",
                    "..XXXXX..XXXXX..",
                    "....XXX..XXX....",
                    ".XXXXXX..XXXXXX.",
                    "....XXX..XXX....",
                    "..XXXXX..XXXXX..",
                    ".X..XXX..XXX..X.",
                    ".....XXXXXX.....",
                    "......XXXX......",
                    "................",
                    "................",
                },
                {{'X', kIconColour}});
}

void paintOutputIcon(Surface& target) {
    cairo_t* cr = target.cr();
    setSource(cr, kIconColour);
    cairo_rectangle(cr, 2, 3, 12, 2);
    cairo_rectangle(cr, 2, 7, 8, 2);
    cairo_rectangle(cr, 2, 11, 10, 2);
    cairo_fill(cr);
}

void paintConsoleLogo(Surface& target) {
    cairo_t* cr = target.cr();
    const int w = target.width();
    const int h = target.height();

    // Inverted by the console: these come out as a pale frame and a cyan underline.
    setSource(cr, 0xFF302A20u);
    cairo_set_line_width(cr, 2);
    // Inset by 1 so that the 2-pixel stroke, which is centred on the path, stays inside the
    // surface.
    roundedRect(cr, 1, 1, w - 2, h - 2, 6);
    cairo_stroke(cr);

    const int scale = 3;
    const int textW = pixelTextWidth("BRIMLET", scale);
    // Integer division drops any half pixel when centring the text.
    const int x = (w - textW) / 2;
    const int y = 9;
    paintPixelText(target, "BRIMLET", x, y, scale, 0xFF10141Cu);

    cairo_pattern_t* bar = cairo_pattern_create_linear(x, 0, x + textW, 0);
    cairo_pattern_add_color_stop_rgb(bar, 0, 0.75, 0.2, 0.0);
    cairo_pattern_add_color_stop_rgb(bar, 1, 0.55, 0.05, 0.3);
    cairo_set_source(cr, bar);
    // The gradient spans the text width, and the bar sits 4 pixels below the bottom of the text.
    cairo_rectangle(cr, x, y + pixelTextHeight(scale) + 4, textW, 3);
    cairo_fill(cr);
    cairo_pattern_destroy(bar);
}

void paintPreloader(Surface& target) {
    cairo_t* cr = target.cr();
    const int w = target.width();
    const int h = target.height();

    setSource(cr, 0xFF14161Cu);
    roundedRect(cr, 0, 0, w, h, 6);
    cairo_fill(cr);
    setSource(cr, 0xFF48E0FFu);
    cairo_set_line_width(cr, 1);
    // The half-pixel offset lands the 1-pixel stroke on whole pixels, and radius 5.5 keeps it
    // concentric with the fill's radius of 6.
    roundedRect(cr, 0.5, 0.5, w - 1, h - 1, 5.5);
    cairo_stroke(cr);

    const int scale = 2;
    const int textW = pixelTextWidth("BRIMLET", scale);
    paintPixelText(target, "BRIMLET", (w - textW) / 2, (h - pixelTextHeight(scale)) / 2, scale, 0xFFFFFFFFu);
}

}  // namespace assetgen
