// Real glyphs for the text tests: DejaVu Sans, which the build's dependencies
// install, read once per test binary, and the areas that meshes must match.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "zendral_fonts/glyph.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_render::test {

using zendral_geom::Vec2;

inline const zendral_fonts::Face& dejavu_sans() {
    static const zendral_fonts::Face face = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        auto bytes = std::make_shared<const std::vector<std::uint8_t>>(
            std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::vector<zendral_fonts::Face> faces = zendral_fonts::ttf::faces(bytes);
        return faces.empty() ? zendral_fonts::Face{} : faces.front();
    }();
    return face;
}

// The record a shaper makes for `ch` with its pen at `origin`, one em
// mapped to `em` drawing units.
inline zendral_fonts::TextGlyph glyph_of(char32_t ch, Vec2 origin = {}, double em = 1000.0) {
    const zendral_fonts::GlyphPtr o =
        zendral_fonts::ttf::outline(dejavu_sans(), zendral_fonts::GlyphKey::Char{ch});
    zendral_fonts::TextGlyph g;
    g.font = o->font;
    g.face_index = o->face_index;
    g.origin = origin;
    g.matrix = {em, 0.0, 0.0, em};
    g.ch = ch;
    g.glyph_id = static_cast<std::uint16_t>(o->glyph_id);
    return g;
}

inline const std::vector<std::vector<Vec2>>& contours_of(char32_t ch) {
    return *zendral_fonts::ttf::outline(dejavu_sans(), zendral_fonts::GlyphKey::Char{ch})->contours;
}

// Outer rings and holes wind opposite ways in a font, so the summed signed
// areas of a glyph's rings is the area its even-odd fill covers.
inline double ring_area(const std::vector<std::vector<Vec2>>& rings) {
    double twice = 0.0;
    for (const auto& r : rings)
        for (std::size_t i = 0; i < r.size(); ++i) {
            const Vec2 a = r[i];
            const Vec2 b = r[(i + 1) % r.size()];
            twice += a.x * b.y - b.x * a.y;
        }
    return std::abs(twice) / 2.0;
}

inline double triangle_area(std::span<const Vec2> tris) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
        const Vec2 a = tris[i];
        const Vec2 b = tris[i + 1];
        const Vec2 c = tris[i + 2];
        sum += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2.0;
    }
    return sum;
}

} // namespace zendral_render::test
