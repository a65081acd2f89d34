/*
 * Turns text-box positions into drawing coordinates and builds up a layout's result from shaped
 * runs. Runs are moved into coloured pieces by add_run, and finish then copies their geometry into
 * the flat path list. So finish has to follow the last add_run, or later runs would be absent from
 * the paths. The bounds come from the box corners alone, not from the ink.
 */
#include "mtext_shared.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <variant>

#include "stroke.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_fonts/ttf.hpp"

namespace zendral_fonts::mtext_shared {

Placer::Placer(const MTextParams& params) : insert(params.insert) {
    const double rot = std::isfinite(params.rotation) ? params.rotation : 0.0;
    cs = std::cos(rot);
    sn = std::sin(rot);
}

AttachCell attach_cell(std::uint8_t attach) {
    // Clamping before the subtraction keeps 0 from wrapping round as unsigned; 6 gives c = 5, so
    // row 1, column 2.
    const std::size_t c = std::clamp<std::size_t>(attach, 1, 9) - 1;
    return {c / 3, c % 3};
}

double blank_width(const Fmt& f) {
    if (const Face* face = f.font.face())
        if (auto w = ttf::width(*face, " ", f.height, f.width)) return *w;
    auto g = stroke::glyph(U' ');
    // Without a stroke glyph the blank is 2/3 + 4/15 = 14/15 of the height, times the width
    // factor.
    const double advance = g ? (g->width + stroke::kSpacing) / stroke::kCapUnits : 2.0 / 3.0;
    return (advance + 4.0 / 15.0) * f.height * f.width;
}

void append_seg_text(std::string& out, const Seg& seg) {
    if (const auto* t = std::get_if<Seg::Text>(&seg.v)) {
        for (std::size_t i = 0; i < t->text.size(); ++i) {
            // On the last byte compare sees one character only, so a cut-off sequence is copied as
            // it stands.
            if (t->text.compare(i, 2, "\xC2\xA0") == 0) {
                out += ' ';
                ++i;
            } else {
                out += t->text[i];
            }
        }
        return;
    }
    const auto& s = std::get<Seg::Stack>(seg.v);
    out += s.upper;
    out += '/';
    out += s.lower;
}

void add_run(MTextLayout& out, Shaped&& run, const Fmt& f) {
    // Only the last piece is compared, which keeps the run order: red, blue, red makes three
    // pieces.
    if (!out.pieces.empty() && out.pieces.back().colour == f.colour) {
        out.pieces.back().shaped.extend(std::move(run));
    } else {
        out.pieces.push_back(MTextPiece{std::move(run), f.colour});
    }
}

void finish(MTextLayout& out, const std::array<Vec2, 4>& placed_corners, bool paths) {
    std::size_t n = 0;
    for (const MTextPiece& piece : out.pieces) {
        n += piece.shaped.polylines.size();
        for (const auto& glyph : piece.shaped.glyph_fills) n += glyph.size();
    }
    if (paths) out.paths.reserve(n);
    for (const MTextPiece& piece : out.pieces) {
        if (!paths) break;
        for (const auto& pl : piece.shaped.polylines) out.paths.push_back(pl);
        for (const auto& glyph : piece.shaped.glyph_fills)
            for (const Contour& contour : glyph) out.paths.push_back(contour);
    }
    out.corners = placed_corners;
    constexpr double kInf = std::numeric_limits<double>::infinity();
    // If no corner is finite, min stays above max.
    out.min = {kInf, kInf};
    out.max = {-kInf, -kInf};
    for (const Vec2 p : placed_corners) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        out.min = {std::min(out.min.x, p.x), std::min(out.min.y, p.y)};
        out.max = {std::max(out.max.x, p.x), std::max(out.max.y, p.y)};
    }
}

} // namespace zendral_fonts::mtext_shared
