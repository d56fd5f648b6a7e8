#include "nme/text/TextLayout.h"

#include <cairo.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "nme/text/Font.h"
#include "nme/utils/ByteArray.h"

namespace nme::text {

namespace {

// Byte length of the UTF-8 sequence that starts with `c` (1 for stray bytes).
std::size_t charLength(unsigned char c) {
    if (c >= 0xF0 && c < 0xF8) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

struct TextLayout::Scratch {
    // Cairo writes glyphs into this array while it is long enough, and makes a longer one
    // (freed with cairo_glyph_free) when not.
    cairo_glyph_t* glyphs = nullptr;
    int capacity = 0;

    // A glyph's coverage with its origin on a whole pixel: its box from the origin, and its
    // bytes row after row.
    struct GlyphMask {
        int x = 0, y = 0, width = 0, height = 0;
        std::vector<std::uint8_t> bits;
    };
    std::unordered_map<unsigned long, GlyphMask> masks;
    std::size_t maskBytes = 0;
    // A glyph of this style has a slanted or curved edge: its own coverage may then differ from
    // its part of the whole text's, where cairo samples rows by what all their edges do.
    bool slanted = false;
    // The style the masks were made in, and how many layouts in a row have had it.
    cairo_font_face_t* face = nullptr;
    double size = 0;
    std::uint64_t generation = 0;
    int layouts = 0;

    struct Placed {
        const GlyphMask* mask;
        int x, y;  // the box's top left in the field
    };
    std::vector<Placed> placed;

    // The most glyph coverage one field keeps; past it the field is filled whole.
    static constexpr std::size_t MAX_MASK_BYTES = 1 << 20;

    ~Scratch() { cairo_glyph_free(glyphs); }

    // Whether every edge of the path runs straight across or straight down.
    static bool upright(const cairo_path_t* path) {
        double startX = 0, startY = 0, x = 0, y = 0;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t& d = path->data[i];
            switch (d.header.type) {
                case CAIRO_PATH_MOVE_TO:
                    startX = x = path->data[i + 1].point.x;
                    startY = y = path->data[i + 1].point.y;
                    break;
                case CAIRO_PATH_LINE_TO: {
                    const double nx = path->data[i + 1].point.x, ny = path->data[i + 1].point.y;
                    if (nx != x && ny != y) return false;
                    x = nx;
                    y = ny;
                    break;
                }
                case CAIRO_PATH_CLOSE_PATH:
                    if (startX != x && startY != y) return false;
                    x = startX;
                    y = startY;
                    break;
                case CAIRO_PATH_CURVE_TO: return false;
            }
        }
        return true;
    }

    // The glyph's coverage with its origin at (0, 0), filled from its outline as a whole text
    // is; false, with `upright` false, when an edge is slanted or curved.
    static bool glyphMask(cairo_scaled_font_t* font, unsigned long index, GlyphMask& out, bool& isUpright) {
        cairo_glyph_t glyph{index, 0, 0};
        cairo_surface_t* unbounded = cairo_recording_surface_create(CAIRO_CONTENT_ALPHA, nullptr);
        cairo_t* cr = cairo_create(unbounded);
        cairo_surface_destroy(unbounded);
        cairo_set_scaled_font(cr, font);
        cairo_glyph_path(cr, &glyph, 1);
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        cairo_path_extents(cr, &x0, &y0, &x1, &y1);
        cairo_path_t* path = cairo_copy_path(cr);
        const bool outlined = cairo_status(cr) == CAIRO_STATUS_SUCCESS && path->status == CAIRO_STATUS_SUCCESS;
        isUpright = outlined && upright(path);
        cairo_path_destroy(path);
        cairo_destroy(cr);
        out = GlyphMask();
        if (!isUpright) return false;
        if (!outlined || !std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1))
            return false;
        if (!(x1 > x0 && y1 > y0)) return true;  // no ink
        x0 = std::floor(x0);
        y0 = std::floor(y0);
        x1 = std::ceil(x1);
        y1 = std::ceil(y1);
        if (x1 - x0 > 1 << 14 || y1 - y0 > 1 << 14 || std::abs(x0) > 1 << 20 || std::abs(y0) > 1 << 20) return false;
        const int w = int(x1 - x0), h = int(y1 - y0);
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cr = cairo_create(mask);
        cairo_translate(cr, -x0, -y0);
        cairo_set_scaled_font(cr, font);
        cairo_glyph_path(cr, &glyph, 1);
        cairo_fill(cr);
        const bool filled = cairo_status(cr) == CAIRO_STATUS_SUCCESS;
        cairo_destroy(cr);
        cairo_surface_flush(mask);
        if (filled && cairo_surface_status(mask) == CAIRO_STATUS_SUCCESS) {
            out.x = int(x0);
            out.y = int(y0);
            out.width = w;
            out.height = h;
            out.bits.resize(std::size_t(w) * std::size_t(h));
            const unsigned char* data = cairo_image_surface_get_data(mask);
            const int stride = cairo_image_surface_get_stride(mask);
            for (int row = 0; row < h; ++row)
                std::memcpy(out.bits.data() + std::ptrdiff_t(row) * w, data + std::ptrdiff_t(row) * stride,
                            std::size_t(w));
        }
        cairo_surface_destroy(mask);
        return filled;
    }

    // The glyphs of `utf8` with the first one's origin at (x, y) into `glyphs`; their count, or
    // -1 when cairo cannot give them.
    int toGlyphs(cairo_scaled_font_t* font, double x, double y, const char* utf8, int length) {
        cairo_glyph_t* out = glyphs;
        int count = capacity;
        if (cairo_scaled_font_text_to_glyphs(font, x, y, utf8, length, &out, &count, nullptr, nullptr, nullptr) !=
            CAIRO_STATUS_SUCCESS)
            return -1;
        if (out != glyphs) {
            cairo_glyph_free(glyphs);
            glyphs = out;
            capacity = count;
        }
        return count;
    }
};

void TextLayout::ScratchRelease::operator()(Scratch* s) const { delete s; }

TextLayout::Scratch& TextLayout::scratch() const {
    if (!_scratch) _scratch.reset(new Scratch());
    return *_scratch;
}

// What cairo_scaled_font_text_extents gives as the advance, without its glyph array per call.
double TextLayout::advance(cairo_scaled_font_t* font, const std::string& s) const {
    if (s.empty()) return 0;
    const int count = scratch().toGlyphs(font, 0, 0, s.c_str(), int(s.size()));
    if (count < 0) return 0;
    cairo_text_extents_t e;
    cairo_scaled_font_glyph_extents(font, _scratch->glyphs, count, &e);
    return std::isfinite(e.x_advance) ? e.x_advance : 0;
}

void TextLayout::SurfaceRelease::operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }

void TextLayout::build(const std::string& given, const Style& s, bool wordWrap, double fieldWidth) {
    // Cairo puts a face's scaled font in an error state for good on bytes that are not UTF-8.
    utils::ByteArray::toValidUtf8(reinterpret_cast<const std::uint8_t*>(given.data()), given.size(), _valid);
    const std::string& text = _valid;
    style = s;
    _coverage = Coverage();
    Scratch& kept = scratch();
    if (kept.face == s.face && kept.size == s.size && kept.generation == Font::generation()) {
        ++kept.layouts;
    } else {
        kept.masks.clear();
        kept.maskBytes = 0;
        kept.slanted = false;
        kept.face = s.face;
        kept.size = s.size;
        kept.generation = Font::generation();
        kept.layouts = 1;
    }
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

template <class Visit>
bool TextLayout::glyphs(double fieldWidth, double left, double top, double right, double bottom, bool snap,
                        Visit&& visit) const {
    cairo_scaled_font_t* font = Font::scaledFont(style.face, style.size);
    if (!font) return false;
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
            const int count = scratch().toGlyphs(font, GUTTER + offset + word.x + stretch * double(w), baseline,
                                                 word.text.c_str(), int(word.text.size()));
            if (count < 0) continue;
            cairo_glyph_t* glyphs = _scratch->glyphs;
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
            if (!visit(font, glyphs, kept)) return false;
        }
        baseline += lineHeight + style.leading;
    }
    return true;
}

bool TextLayout::outline(cairo_t* cr, double fieldWidth, double left, double top, double right, double bottom,
                         bool snap) const {
    return glyphs(fieldWidth, left, top, right, bottom, snap, [&](cairo_scaled_font_t* font, cairo_glyph_t* g, int n) {
        cairo_set_scaled_font(cr, font);
        cairo_glyph_path(cr, g, n);
        return true;
    });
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
    // A text laid out again in the same style (a score, a clock) is put together from the
    // coverage of its glyphs, which costs no memory once they are known; any other is filled
    // whole, keeping nothing more than its mask.
    if (_scratch && _scratch->layouts > 1 && !_scratch->slanted && fromGlyphs(fieldWidth, fieldHeight)) {
        _coverage.made = true;
        return true;
    }
    if (!fill(fieldWidth, fieldHeight)) return false;
    _coverage.made = true;
    return true;
}

bool TextLayout::fill(double fieldWidth, double fieldHeight) const {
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
    _coverage.w = _coverage.h = 0;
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
        _maskImage.reset(pixman_image_create_bits(
            PIXMAN_a8, cairo_image_surface_get_width(mask), cairo_image_surface_get_height(mask),
            reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mask)), cairo_image_surface_get_stride(mask)));
        _mask.reset(mask);
        _maskW = _coverage.w = cairo_image_surface_get_width(mask);
        _maskH = _coverage.h = cairo_image_surface_get_height(mask);
        _coverage.x = int(x0);
        _coverage.y = int(y0);
    }
    cairo_path_destroy(path);
    return true;
}

bool TextLayout::clearedMask(int w, int h, int roomW, int roomH) const {
    if (_mask && _maskImage && cairo_image_surface_get_width(_mask.get()) >= w &&
        cairo_image_surface_get_height(_mask.get()) >= h) {
        cairo_surface_flush(_mask.get());
        unsigned char* data = cairo_image_surface_get_data(_mask.get());
        const int stride = cairo_image_surface_get_stride(_mask.get());
        for (int row = 0; row < _maskH; ++row) std::memset(data + std::ptrdiff_t(row) * stride, 0, std::size_t(_maskW));
        _maskW = _maskH = 0;
        return true;
    }
    // Made as large as the field at once, so a text that changes in it needs no other.
    w = std::max(w, roomW);
    h = std::max(h, roomH);
    if (_mask) {
        w = std::max(w, cairo_image_surface_get_width(_mask.get()));
        h = std::max(h, cairo_image_surface_get_height(_mask.get()));
    }
    _maskImage.reset();
    _mask.reset();
    _maskW = _maskH = 0;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return false;
    }
    _mask.reset(mask);
    _maskImage.reset(pixman_image_create_bits(PIXMAN_a8, w, h,
                                              reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(mask)),
                                              cairo_image_surface_get_stride(mask)));
    if (!_maskImage) _mask.reset();
    return bool(_maskImage);
}

bool TextLayout::fromGlyphs(double fieldWidth, double fieldHeight) const {
    Scratch& kept = *_scratch;
    kept.placed.clear();
    // Each glyph alone, on whole pixels and with upright edges only, covers what it covers in
    // the whole outline as long as no pixel is touched by two glyphs and the field's edge cuts
    // none.
    const double right = std::floor(fieldWidth), bottom = std::floor(fieldHeight);
    const bool placed = glyphs(fieldWidth, 0, 0, fieldWidth, fieldHeight, true,
                               [&](cairo_scaled_font_t* font, cairo_glyph_t* g, int n) {
        for (int i = 0; i < n; ++i) {
            auto found = kept.masks.find(g[i].index);
            if (found == kept.masks.end()) {
                Scratch::GlyphMask made;
                bool isUpright = true;
                if (!Scratch::glyphMask(font, g[i].index, made, isUpright)) {
                    if (!isUpright) kept.slanted = true;
                    return false;
                }
                if (kept.maskBytes + made.bits.size() > Scratch::MAX_MASK_BYTES) return false;
                kept.maskBytes += made.bits.size();
                found = kept.masks.emplace(g[i].index, std::move(made)).first;
            }
            const Scratch::GlyphMask& m = found->second;
            if (m.width == 0) continue;
            // Far outside the int range, the glyph is cut by the edge anyway.
            if (!(std::abs(g[i].x) < 1e9 && std::abs(g[i].y) < 1e9)) return false;
            const int x = int(g[i].x) + m.x, y = int(g[i].y) + m.y;
            if (x < 0 || y < 0 || x + m.width > right || y + m.height > bottom) return false;
            kept.placed.push_back({&m, x, y});
        }
        return true;
    });
    if (!placed) return false;

    std::sort(kept.placed.begin(), kept.placed.end(),
              [](const Scratch::Placed& a, const Scratch::Placed& b) { return a.x < b.x; });
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    for (std::size_t i = 0; i < kept.placed.size(); ++i) {
        const Scratch::Placed& a = kept.placed[i];
        for (std::size_t j = i + 1; j < kept.placed.size() && kept.placed[j].x < a.x + a.mask->width; ++j) {
            const Scratch::Placed& b = kept.placed[j];
            if (b.y < a.y + a.mask->height && a.y < b.y + b.mask->height) return false;
        }
        if (i == 0) {
            x0 = a.x, y0 = a.y, x1 = a.x + a.mask->width, y1 = a.y + a.mask->height;
        } else {
            x0 = std::min(x0, a.x);
            y0 = std::min(y0, a.y);
            x1 = std::max(x1, a.x + a.mask->width);
            y1 = std::max(y1, a.y + a.mask->height);
        }
    }
    _coverage.w = _coverage.h = 0;
    if (kept.placed.empty()) return true;
    if (!clearedMask(x1 - x0, y1 - y0, int(right), int(bottom))) return false;
    unsigned char* data = cairo_image_surface_get_data(_mask.get());
    const int stride = cairo_image_surface_get_stride(_mask.get());
    for (const Scratch::Placed& p : kept.placed)
        for (int row = 0; row < p.mask->height; ++row)
            std::memcpy(data + std::ptrdiff_t(p.y - y0 + row) * stride + (p.x - x0),
                        p.mask->bits.data() + std::ptrdiff_t(row) * p.mask->width, std::size_t(p.mask->width));
    cairo_surface_mark_dirty(_mask.get());
    _maskW = _coverage.w = x1 - x0;
    _maskH = _coverage.h = y1 - y0;
    _coverage.x = x0;
    _coverage.y = y0;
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
        if (_coverage.w > 0) {
            // On whole pixels, so the mask is copied, not resampled; beyond its box it is clear.
            cairo_identity_matrix(cr);
            cairo_mask_surface(cr, _mask.get(), std::round(m.x0) + _coverage.x,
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
// The targets' pixels as pixman images, kept for the last two targets: a window that draws its
// frames into two bitmaps in turn would otherwise make a new image every frame.
struct TargetImage {
    struct Slot {
        pixman_image_t* image = nullptr;
        std::uint32_t* pixels = nullptr;
        int width = 0, height = 0, stride = 0;
    };
    Slot slots[2];
    int last = 0;
    ~TargetImage() {
        for (Slot& slot : slots)
            if (slot.image) pixman_image_unref(slot.image);
    }
    pixman_image_t* over(std::uint32_t* p, int w, int h, int s) {
        for (int i = 0; i < 2; ++i) {
            const Slot& slot = slots[i];
            if (slot.image && p == slot.pixels && w == slot.width && h == slot.height && s == slot.stride) {
                last = i;
                return slot.image;
            }
        }
        last ^= 1;
        Slot& slot = slots[last];
        if (slot.image) pixman_image_unref(slot.image);
        slot = {pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, p, s * 4), p, w, h, s};
        return slot.image;
    }
};

}  // namespace

bool TextLayout::blend(std::uint32_t* pixels, int width, int height, int stride, int x0, int y0, int x1, int y1,
                       double tx, double ty, double fieldWidth, double fieldHeight, double red, double green,
                       double blue, double alpha, int top) const {
    if (lines.empty() || !(alpha > 0) || !(fieldWidth > 0) || !(fieldHeight > 0)) return true;
    if (!std::isfinite(tx) || !std::isfinite(ty) || !coverage(fieldWidth, fieldHeight)) return false;
    if (_coverage.w == 0) return true;
    if (!_maskImage || !pixels) return false;
    // Where draw() puts the mask, in whole pixels; a place beyond the int range touches nothing.
    const double mx = std::round(tx) + _coverage.x, my = std::round(ty) + _coverage.y;
    const int mw = _coverage.w, mh = _coverage.h;
    x0 = std::max(x0, 0);
    y0 = std::max(y0, top);
    x1 = std::min(x1, width);
    y1 = int(std::min(std::int64_t(y1), std::int64_t(top) + height));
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
    pixman_image_composite32(PIXMAN_OP_OVER, _solid.get(), _maskImage.get(), dest, 0, 0, dx - int(mx),
                             dy - int(my), dx, dy - top, int(bx1) - dx, int(by1) - dy);
    return true;
}

bool TextLayout::blends(double tx, double ty, double fieldWidth, double fieldHeight, double alpha) const {
    if (lines.empty() || !(alpha > 0) || !(fieldWidth > 0) || !(fieldHeight > 0)) return true;
    if (!std::isfinite(tx) || !std::isfinite(ty) || !coverage(fieldWidth, fieldHeight)) return false;
    return _coverage.w == 0 || _maskImage;
}

}  // namespace nme::text
