#include "nme/text/TextLayout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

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

void TextLayout::build(const std::string& given, const Style& s, bool wordWrap, double fieldWidth) {
    // Cairo puts a face's scaled font in an error state for good on bytes that are not UTF-8.
    const std::string text =
        utils::ByteArray::toValidUtf8(reinterpret_cast<const std::uint8_t*>(given.data()), given.size());
    style = s;
    lines.clear();
    ascent = lineHeight = textWidth = textHeight = 0;
    cairo_scaled_font_t* font = Font::scaledFont(s.face, s.size);
    if (!font) return;
    cairo_font_extents_t fe;
    cairo_scaled_font_extents(font, &fe);
    ascent = fe.ascent;
    lineHeight = fe.ascent + fe.descent;
    const double space = advance(font, " ");
    const double room = fieldWidth - 2 * GUTTER;

    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        std::string para = text.substr(start, end - start);

        Line line;
        auto finish = [&](bool paragraphEnd) {
            line.endsParagraph = paragraphEnd;
            lines.push_back(std::move(line));
            line = Line();
        };
        auto place = [&](std::string word, double width) {
            double x = line.words.empty() ? line.width : line.width + space;
            if (!line.words.empty() && wordWrap && x + width > room) {
                finish(false);
                x = 0;
            }
            line.words.push_back(Word{std::move(word), x, width});
            line.width = x + width;
        };
        std::size_t i = 0;
        while (i <= para.size()) {
            std::size_t j = para.find(' ', i);
            if (j == std::string::npos) j = para.size();
            std::string word = para.substr(i, j - i);
            double width = advance(font, word);
            if (wordWrap && width > room && word.size() > 1) {
                // A word wider than the field breaks between characters.
                std::string piece;
                for (std::size_t k = 0; k < word.size();) {
                    std::size_t n = std::min(charLength(static_cast<unsigned char>(word[k])), word.size() - k);
                    std::string next = piece + word.substr(k, n);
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
                place(std::move(word), width);
            }
            i = j + 1;
        }
        finish(true);
        if (end >= text.size()) break;
        // "\r\n" is one break.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }

    for (const Line& l : lines) textWidth = std::max(textWidth, l.width);
    bool empty = text.empty();
    if (!empty) textHeight = double(lines.size()) * lineHeight + double(lines.size() - 1) * s.leading;
    if (empty) textWidth = 0;
}

void TextLayout::draw(cairo_t* cr, double fieldWidth, double fieldHeight, double red, double green, double blue,
                      double alpha) const {
    cairo_scaled_font_t* font = Font::scaledFont(style.face, style.size);
    if (!font || lines.empty() || !(alpha > 0) || !(fieldWidth > 0) || !(fieldHeight > 0)) return;
    cairo_save(cr);
    cairo_rectangle(cr, 0, 0, fieldWidth, fieldHeight);
    cairo_clip(cr);
    cairo_set_scaled_font(cr, font);
    cairo_set_source_rgba(cr, red, green, blue, alpha);
    const double room = fieldWidth - 2 * GUTTER;
    double baseline = GUTTER + ascent;
    for (const Line& line : lines) {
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
            cairo_move_to(cr, GUTTER + offset + word.x + stretch * double(w), baseline);
            cairo_show_text(cr, word.text.c_str());
        }
        baseline += lineHeight + style.leading;
    }
    cairo_restore(cr);
}

}  // namespace nme::text
