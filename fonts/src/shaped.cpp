#include "zendral_fonts/shaped.hpp"

#include <iterator>
#include <string>

#include "zendral_base/utf8.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts {

namespace utf8 = zendral_base::utf8;

TextFont TextFont::resolve(std::string_view name) {
    if (std::optional<Face> face = ttf::find(name)) return TextFont{*face};
    const std::string_view trimmed = utf8::trim(name);
    if (trimmed.empty() || utf8::ascii_iequal(trimmed, "Zendral Stroke")) {
        return TextFont{StrokeFont{}};
    }
    // A font that is not installed falls back to the user's substitute, and
    // to the stroke font when that is not installed either.
    const std::string alt = ttf::font_alt();
    if (alt.empty()) return TextFont{StrokeFont{}};
    if (std::optional<Face> face = ttf::find(alt)) return TextFont{*face};
    return TextFont{StrokeFont{}};
}

void Shaped::push_glyph(std::vector<Contour> contours, std::optional<TextGlyph> glyph) {
    if (glyph) {
        glyph->fill_index = glyph_fills.size();
        glyphs.push_back(std::move(*glyph));
    }
    // Pushed even when empty, so that fill indices stay aligned with glyphs.
    glyph_fills.push_back(std::move(contours));
}

void Shaped::extend(Shaped&& other) {
    // Onto an empty run the other run's lists are taken over whole (the
    // fill indices stay as they are).
    if (glyphs.empty() && polylines.empty() && glyph_fills.empty()) {
        glyphs = std::move(other.glyphs);
        polylines = std::move(other.polylines);
        glyph_fills = std::move(other.glyph_fills);
        other.glyphs.clear();
        other.polylines.clear();
        other.glyph_fills.clear();
        return;
    }
    // Appended by range insertion, which grows the lists geometrically: an
    // exact reserve before each append would copy the whole run every time a
    // layout merges one more piece into it, quadratic in the run's length.
    const std::size_t base = glyph_fills.size();
    for (TextGlyph& g : other.glyphs) g.fill_index += base;
    glyphs.insert(glyphs.end(), std::make_move_iterator(other.glyphs.begin()),
                  std::make_move_iterator(other.glyphs.end()));
    polylines.insert(polylines.end(), std::make_move_iterator(other.polylines.begin()),
                     std::make_move_iterator(other.polylines.end()));
    glyph_fills.insert(glyph_fills.end(), std::make_move_iterator(other.glyph_fills.begin()),
                       std::make_move_iterator(other.glyph_fills.end()));
    other.glyphs.clear();
    other.polylines.clear();
    other.glyph_fills.clear();
}

void Shaped::map(const std::function<Vec2(Vec2)>& f) {
    for (auto& line : polylines) {
        for (Vec2& p : line) p = f(p);
    }
    for (auto& fill : glyph_fills) {
        for (Contour& c : fill) {
            for (Vec2& p : c) p = f(p);
        }
    }
    // The matrix columns are directions from the origin: map their tips and
    // take the difference, so any affine map (rotation, mirror, shear) carries
    // over to the glyph as drawn.
    for (TextGlyph& g : glyphs) {
        const Vec2 o = f(g.origin);
        const Vec2 x = f(g.origin + Vec2{g.matrix[0], g.matrix[1]}) - o;
        const Vec2 y = f(g.origin + Vec2{g.matrix[2], g.matrix[3]}) - o;
        g.origin = o;
        g.matrix = {x.x, x.y, y.x, y.y};
    }
}

namespace {

bool is_digit(char32_t c) {
    return c >= U'0' && c <= U'9';
}

char32_t ascii_fold(char32_t c) {
    return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c;
}

} // namespace

std::vector<DecodedChar> decode_controls(std::string_view text) {
    // Read in place: the characters of a code ("%", the code letter, the
    // digits) are all ASCII, one byte each, so byte positions and character
    // positions step alike through them.
    std::vector<DecodedChar> out;
    out.reserve(text.size());
    bool under = false;
    bool over = false;
    auto emit = [&](char32_t c) { out.push_back({c, under, over}); };
    auto is_digit_at = [&](std::size_t j) { return is_digit(static_cast<unsigned char>(text[j])); };

    std::size_t pos = 0;
    while (pos < text.size()) {
        const bool starts_code = text[pos] == '%' && pos + 2 < text.size() && text[pos + 1] == '%';
        if (!starts_code) {
            emit(utf8::decode(text, pos));
            continue;
        }
        std::size_t at = pos + 2;
        const char32_t letter = ascii_fold(utf8::decode(text, at));
        switch (letter) {
        case U'c':
            emit(U'\u2300');
            break;
        case U'd':
            emit(U'\u00B0');
            break;
        case U'p':
            emit(U'\u00B1');
            break;
        case U'%':
            emit(U'%');
            break;
        case U'u':
            under = !under;
            break;
        case U'o':
            over = !over;
            break;
        default:
            if (is_digit(letter)) {
                std::size_t j = pos + 2;
                char32_t code = 0;
                while (j < text.size() && j < pos + 5 && is_digit_at(j)) {
                    code = code * 10 + (static_cast<unsigned char>(text[j]) - U'0');
                    ++j;
                }
                emit(code);
                pos = j;
            } else {
                // Not a code: keep the first '%' and read on from the second.
                emit(U'%');
                pos += 1;
            }
            continue;
        }
        pos += 3;
    }
    return out;
}

std::vector<std::vector<Vec2>> decorations(const std::vector<DecorationSpan>& spans,
                                           double height) {
    std::vector<std::vector<Vec2>> out;
    auto pass = [&](bool DecorationSpan::*flag, double y) {
        std::size_t i = 0;
        while (i < spans.size()) {
            if (!(spans[i].*flag)) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j + 1 < spans.size() && spans[j + 1].*flag) ++j;
            out.push_back({Vec2{spans[i].x0, y}, Vec2{spans[j].x1, y}});
            i = j + 1;
        }
    };
    pass(&DecorationSpan::underline, -0.2 * height);
    pass(&DecorationSpan::overline, 1.2 * height);
    return out;
}

} // namespace zendral_fonts
