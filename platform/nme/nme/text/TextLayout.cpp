#include "nme/text/TextLayout.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"

namespace nme::text {

namespace {

double advance(cairo_scaled_font_t* font, const std::string& s) {
    if (s.empty()) return 0;
    cairo_text_extents_t e;
    cairo_scaled_font_text_extents(font, s.c_str(), &e);
    return std::isfinite(e.x_advance) ? e.x_advance : 0;
}

// Byte length of the UTF-8 sequence that starts with `c` (1 for stray bytes).
std::size_t charLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

void TextLayout::SurfaceRelease::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

void TextLayout::build(const std::string& given, const Style& s, bool wordWrap, double fieldWidth) {
    // Cairo puts a face's scaled font in an error state for good on bytes that are not UTF-8.
    utils::ByteArray::toValidUtf8(reinterpret_cast<const std::uint8_t*>(given.data()), given.size(), _valid);
    const std::string& text = _valid;
    style = s;
    _coverage = Coverage();
    ascent = lineHeight = textWidth = textHeight = 0;
    // Lines and words are filled in again where they are, and lines no longer needed wait in
    // _spare: a readout that changes every frame is laid out without asking for memory.
    std::size_t lineCount = 0, wordCount = 0;
    auto open = [&] {
        if (lineCount == lines.size()) {
            if (_spare.empty()) {
                lines.emplace_back();
            } else {
                lines.push_back(std::move(_spare.back()));
                _spare.pop_back();
            }
        }
        lines[lineCount].width = 0;
        wordCount = 0;
    };
    auto close = [&] {
        while (lines.size() > lineCount) {
            _spare.push_back(std::move(lines.back()));
            lines.pop_back();
        }
    };
    cairo_scaled_font_t* font = Font::scaledFont(s.face, s.size);
    if (!font) {
        close();
        return;
    }
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font, &fe);
    // A font file may put its descender above its baseline (or its ascender below): each side of a
    // line then takes no room, so no line is of negative height.
    auto side = [](double v) { return std::isfinite(v) && v > 0 ? v : 0.0; };
    ascent = side(fe.ascent);
    lineHeight = ascent + side(fe.descent);
    const double space = advance(font, " ");
    const double room = fieldWidth - 2 * GUTTER;
    auto measure = [&](std::string_view t) {
        _word.assign(t);
        return advance(font, _word);
    };

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string_view para(text.data() + start, end - start);

        open();
        auto finish = [&](bool paragraphEnd) {
            Line& line = lines[lineCount];
            line.endsParagraph = paragraphEnd;
            line.words.resize(wordCount);
            ++lineCount;
            open();
        };
        auto place = [&](std::string_view word, double width) {
            double x = wordCount == 0 ? lines[lineCount].width : lines[lineCount].width + space;
            if (wordCount != 0 && wordWrap && x + width > room) {
                finish(false);
                x = 0;
            }
            Line& line = lines[lineCount];
            if (wordCount == line.words.size()) line.words.emplace_back();
            Word& w = line.words[wordCount++];
            w.text.assign(word);
            w.x = x;
            w.width = width;
            line.width = x + width;
        };
        std::size_t i = 0;
        while (i <= para.size()) {
            std::size_t j = para.find(' ', i);
            if (j == std::string_view::npos) j = para.size();
            const std::string_view word = para.substr(i, j - i);
            double width = measure(word);
            if (wordWrap && width > room && word.size() > 1) {
                // A word wider than the field breaks between characters.
                std::string piece;
                for (std::size_t k = 0; k < word.size();) {
                    std::size_t n = std::min(charLength(static_cast<unsigned char>(word[k])), word.size() - k);
                    std::string next = piece + std::string(word.substr(k, n));
                    if (!piece.empty() && advance(font, next) > room) {
                        place(piece, advance(font, piece));
                        finish(false);
                        piece = word.substr(k, n);
                    } else {
                        piece = std::move(next);
                    }
                    k += n;
                }
                place(piece, advance(font, piece));
            } else {
                place(word, width);
            }
            i = j + 1;
        }
        finish(true);
        if (end >= text.size()) break;
        // "\r\n" is one break.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    close();

    for (const Line& l : lines) textWidth = std::max(textWidth, l.width);
    bool empty = text.empty();
    if (!empty) textHeight = double(lines.size()) * lineHeight + double(lines.size() - 1) * s.leading;
    if (empty) textWidth = 0;
}

bool TextLayout::outline(cairo_t* cr, double fieldWidth, double left, double top, double right, double bottom,
                         bool snap) const {
    cairo_scaled_font_t* font = Font::scaledFont(style.face, style.size);
    if (!font) return false;
    cairo_set_scaled_font(cr, font);
    // Glyphs reach at most this far from their origin.
    const double reach = 2 * style.size;
    const double room = fieldWidth - 2 * GUTTER;
    double baseline = GUTTER + ascent;
    for (const Line& line : lines) {
        if (baseline + reach < top || baseline - reach > bottom) {
            baseline += lineHeight + style.leading;
            continue;
        }
        double offset = 0, stretch = 0;
        switch (style.align) {
            case Align::Right: offset = room - line.width; break;
            case Align::Center: offset = (room - line.width) / 2; break;
            case Align::Justify:
                if (!line.endsParagraph && line.words.size() > 1 && room > line.width)
                    stretch = (room - line.width) / double(line.words.size() - 1);
                break;
            case Align::Left: break;
        }
        for (std::size_t w = 0; w < line.words.size(); ++w) {
            const Word& word = line.words[w];
            if (word.text.empty()) continue;
            cairo_glyph_t* glyphs = nullptr;
            int count = 0;
            if (cairo_scaled_font_text_to_glyphs(font, GUTTER + offset + word.x + stretch * double(w), baseline,
                                                 word.text.c_str(), -1, &glyphs, &count, nullptr, nullptr,
                                                 nullptr) != CAIRO_STATUS_SUCCESS)
                continue;
            int kept = 0;
            for (int g = 0; g < count; ++g) {
                cairo_glyph_t glyph = glyphs[g];
                if (glyph.x + reach < left || glyph.x - reach > right) continue;
                // Whole pixels keep a pixel face's edges sharp, as cairo places drawn glyphs.
                if (snap) {
                    glyph.x = std::round(glyph.x);
                    glyph.y = std::round(glyph.y);
                }
                glyphs[kept++] = glyph;
            }
            cairo_glyph_path(cr, glyphs, kept);
            cairo_glyph_free(glyphs);
        }
        baseline += lineHeight + style.leading;
    }
    return true;
}

bool TextLayout::coverage(double fieldWidth, double fieldHeight) const {
    if (_coverage.width != fieldWidth || _coverage.height != fieldHeight) _coverage = Coverage();
    if (_coverage.made || _coverage.tooLarge) return _coverage.made;
    _coverage.width = fieldWidth;
    _coverage.height = fieldHeight;
    if (std::ceil(fieldWidth) * std::ceil(fieldHeight) > MAX_MASK_PIXELS) {
        _coverage.tooLarge = true;
        return false;
    }

    // The outlines, laid out once to find the pixels they touch. The target is unbounded:
    // cairo leaves out glyphs that lie far outside its target.
    cairo_surface_t* unbounded = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
    cairo_t* cr = cairo_create(unbounded);
    cairo_surface_destroy(unbounded);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    cairo_path_t* path = nullptr;
    if (outline(cr, fieldWidth, 0, 0, fieldWidth, fieldHeight, true)) {
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        path = cairo_copy_path(cr);
    }
    const bool outlined = cairo_status(cr) == CAIRO_STATUS_SUCCESS && path && path->status == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    if (!outlined) {
        cairo_path_destroy(path);
        return false;
    }

    x0 = std::floor(std::max(x0, 0.0));
    y0 = std::floor(std::max(y0, 0.0));
    x1 = std::ceil(std::min(x1, fieldWidth));
    y1 = std::ceil(std::min(y1, fieldHeight));
    if (x1 > x0 && y1 > y0) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, int(x1 - x0), int(y1 - y0));
        cr = cairo_create(mask);
        cairo_translate(cr, -x0, -y0);
        cairo_rectangle(cr, 0, 0, fieldWidth, fieldHeight);
        cairo_clip(cr);
        cairo_append_path(cr, path);
        cairo_fill(cr);
        const bool filled = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        if (!filled || cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(mask);
            cairo_path_destroy(path);
            return false;
        }
        _coverage.mask.reset(mask);
        _coverage.maskImage.reset(pixman_image_create_bits(
            PIXMAN_a8, cairo_image_surface_get_width(mask), cairo_image_surface_get_height(mask),
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mask)), cairo_image_surface_get_stride(mask)));
        _coverage.x = int(x0);
        _coverage.y = int(y0);
    }
    cairo_path_destroy(path);
    _coverage.made = true;
    return true;
}

void TextLayout::draw(cairo_t* cr, double fieldWidth, double fieldHeight, double red, double green, double blue,
                      double alpha) const {
    if (lines.empty() || !(alpha > 0) || !(fieldWidth > 0) || !(fieldHeight > 0)) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    const bool moveOnly = m.xx == 1 && m.yy == 1 && m.xy == 0 && m.yx == 0 && std::isfinite(m.x0) &&
                          std::isfinite(m.y0);
    cairo_save(cr);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    if (moveOnly && coverage(fieldWidth, fieldHeight)) {
        if (_coverage.mask) {
            // On whole pixels, so the mask is copied, not resampled.
            cairo_identity_matrix(cr);
            cairo_mask_surface(cr, _coverage.mask.get(), std::round(m.x0) + _coverage.x,
                               std::round(m.y0) + _coverage.y);
        }
    } else {
        cairo_rectangle(cr, 0, 0, fieldWidth, fieldHeight);
        cairo_clip(cr);
        double left, top, right, bottom;
        cairo_clip_extents(cr, &left, &top, &right, &bottom);
        if (outline(cr, fieldWidth, left, top, right, bottom, false)) cairo_fill(cr);
    }
    cairo_restore(cr);
}

void TextLayout::ImageRelease::operator()(pixman_image_t* i) const { pixman_image_unref(i); }

namespace {

// A channel of the source colour as cairo hands it to pixman: clamped, premultiplied by the
// clamped alpha, 16 bits.
std::uint16_t colourShort(double v, double alpha) {
    if (!(v >= 0)) v = 0;  // NaN too
    return std::uint16_t(std::clamp(v, 0.0, 1.0) * alpha * 65535.0 + 0.5);
}

// The image over the pixels blend() draws into: the same target frame after frame, so it is kept.
struct TargetImage {
    pixman_image_t* image = nullptr;
    std::uint32_t* pixels = nullptr;
    int width = 0, height = 0, stride = 0;
    ~TargetImage() {
        if (image) pixman_image_unref(image);
    }
    pixman_image_t* over(std::uint32_t* p, int w, int h, int s) {
        if (image && p == pixels && w == width && h == height && s == stride) return image;
        if (image) pixman_image_unref(image);
        image = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p, s * 4);
        pixels = p;
        width = w;
        height = h;
        stride = s;
        return image;
    }
};

}  // namespace

bool TextLayout::blend(std::uint32_t* pixels, int width, int height, int stride, int x0, int y0, int x1, int y1,
                       double tx, double ty, double fieldWidth, double fieldHeight, double red, double green,
                       double blue, double alpha) const {
    if (lines.empty() || !(alpha > 0) || !(fieldWidth > 0) || !(fieldHeight > 0)) return true;
    if (!std::isfinite(tx) || !std::isfinite(ty) || !coverage(fieldWidth, fieldHeight)) return false;
    if (!_coverage.mask) return true;
    if (!_coverage.maskImage || !pixels) return false;
    // Where draw() puts the mask, in whole pixels; a place beyond the int range touches nothing.
    const double mx = std::round(tx) + _coverage.x, my = std::round(ty) + _coverage.y;
    const int mw = pixman_image_get_width(_coverage.maskImage.get()),
              mh = pixman_image_get_height(_coverage.maskImage.get());
    x0 = std::max(x0, 0);
    y0 = std::max(y0, 0);
    x1 = std::min(x1, width);
    y1 = std::min(y1, height);
    const double bx0 = std::max(double(x0), mx), by0 = std::max(double(y0), my),
                 bx1 = std::min(double(x1), mx + mw), by1 = std::min(double(y1), my + mh);
    if (!(bx1 > bx0) || !(by1 > by0)) return true;

    const double a = std::clamp(alpha, 0.0, 1.0);
    const std::uint16_t colour[4] = {colourShort(red, a), colourShort(green, a), colourShort(blue, a),
                                     colourShort(1, a)};
    if (!_solid || !std::equal(colour, colour + 4, _solidColour)) {
        const pixman_color_t c{colour[0], colour[1], colour[2], colour[3]};
        _solid.reset(pixman_image_create_solid_fill(&c));
        std::copy(colour, colour + 4, _solidColour);
        if (!_solid) return false;
    }
    static thread_local TargetImage target;
    pixman_image_t* dest = target.over(pixels, width, height, stride);
    if (!dest) return false;
    const int dx = int(bx0), dy = int(by0);
    pixman_image_composite32(PIXMAN_OP_OVER, _solid.get(), _coverage.maskImage.get(), dest, 0, 0, dx - int(mx),
                             dy - int(my), dx, dy, int(bx1) - dx, int(by1) - dy);
    return true;
}

}  // namespace nme::text
