// Text entities placed in their style's font.

#include "zendral_render/text.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <variant>

#include "zendral_base/overloaded.hpp"
#include "zendral_fonts/mtext.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"

namespace zendral_render {

zendral_fonts::Shaped place_text_entity(const Drawing& drawing, const zendral_model::Text& text,
                                        std::string_view str, bool glyph_contours,
                                        const zendral_fonts::TextView& view) {
    const zendral_model::TextStyle style = text_style(drawing, text.style);
    const zendral_fonts::TextFont font = zendral_fonts::TextFont::resolve(style.font);
    // The style gives only the font and the mirroring; height, width factor
    // and slant are the text's own.
    zendral_fonts::TextPlacement p;
    if (text.alignPt) p.align_pt = text.alignPt->xy();
    p.insert = text.insert.xy();
    p.height = text.height;
    p.rotation = text.rotation;
    p.width_factor = text.widthFactor;
    p.oblique = text.oblique;
    p.backwards = style.backwards;
    p.upside_down = style.upsideDown;
    p.halign = static_cast<std::uint8_t>(text.halign);
    p.valign = static_cast<std::uint8_t>(text.valign);
    p.glyph_contours = glyph_contours;
    p.view = view;
    return zendral_fonts::place(font, str, p).first;
}

zendral_fonts::TextView text_view(const Builder& b, const Ctx& ctx) {
    zendral_fonts::TextView view;
    const zendral_geom::Mat3& m = ctx.transform;
    // A plot's window is what its page shows.
    if (b.opts.window) {
        if (const std::optional<zendral_geom::Mat3> back = m.inverse()) {
            const Bounds2& w = *b.opts.window;
            Bounds2 local;
            for (const Vec2 c : {w.min, Vec2{w.max.x, w.min.y}, w.max, Vec2{w.min.x, w.max.y}})
                local.add(back->apply(c));
            if (!local.is_empty()) view.window = local;
        }
    }
    // The largest stretch of the transform takes output sizes to drawing
    // units along the direction that shrinks them most.
    const double a = m.m[0], bb = m.m[1], c = m.m[2], d = m.m[3];
    const double sum = a * a + bb * bb + c * c + d * d;
    const double det = a * d - bb * c;
    const double sigma =
        std::sqrt(0.5 * (sum + std::sqrt(std::max(0.0, sum * sum - 4.0 * det * det))));
    // A plot shows what its chord tolerance resolves, and keeps every glyph
    // of an outline face as text.
    const double detail = (b.plot ? b.opts.tolerance : b.opts.min_pattern * 0.5) / sigma;
    if (std::isfinite(detail) && detail > 0.0) view.detail = detail;
    view.outline_bars = !b.plot;
    // The fitted page judges a run by its length in output units, the
    // letters by their height there: taken back to drawing units, the
    // length may shrink by the transform's least stretch and the height
    // grow by its largest. An off-screen picture fitted to what it draws
    // sets it too, as a pixel over its diagonal in pixels.
    if (b.opts.fitted > 0.0 && sigma > 0.0) {
        const double fitted = b.opts.fitted * (std::fabs(det) / sigma) / sigma;
        if (std::isfinite(fitted) && fitted > 0.0) view.fitted = fitted;
    }
    return view;
}

zendral_fonts::MTextParams mtext_params(const Drawing& drawing, const zendral_model::MText& m) {
    const zendral_model::TextStyle style = text_style(drawing, m.style);
    zendral_fonts::MTextParams p;
    p.insert = m.insert.xy();
    p.height = m.height;
    p.width = m.width;
    p.rotation = m.rotation;
    p.line_spacing = m.lineSpacing;
    p.line_spacing_exact = m.lineSpacingExact;
    p.attach = m.attach;
    p.face = zendral_fonts::TextFont::resolve(style.font);
    p.width_factor = style.widthFactor;
    p.oblique = style.oblique;
    if (m.columns) {
        const zendral_model::MTextColumns& c = *m.columns;
        zendral_fonts::ColumnSettings cs;
        cs.count = c.count == 0 ? 1 : c.count;
        cs.gutter = c.gutter;
        cs.height = c.height;
        cs.flow_reversed = c.flowReversed;
        const bool dynamic = c.type == zendral_model::MTextColumnType::dynamic;
        cs.kind = dynamic ? zendral_fonts::ColumnKind::Dynamic : zendral_fonts::ColumnKind::Static;
        // Static columns share one height, and automatic ones are worked out
        // by the layout: stored heights would only be stale.
        if (dynamic && !c.autoHeight) cs.heights = c.heights;
        p.columns = std::move(cs);
    }
    return p;
}

Ink piece_ink(const Ink& entity_ink, const zendral_fonts::ColourOverride& colour) {
    return std::visit(zendral_base::Overloaded{
                          [&](const zendral_fonts::NoColour&) { return entity_ink; },
                          [&](const zendral_fonts::TrueColour& t) {
                              Ink ink;
                              ink.rgb = {static_cast<std::uint8_t>(t.rgb >> 16),
                                         static_cast<std::uint8_t>(t.rgb >> 8),
                                         static_cast<std::uint8_t>(t.rgb)};
                              return ink;
                          },
                          [&](const zendral_fonts::PaletteColour& c) {
                              // 0 and 256 are by block and by layer: the entity's colour.
                              if (c.index == 0 || c.index > 255) return entity_ink;
                              Ink ink;
                              ink.aci = static_cast<std::uint8_t>(c.index);
                              ink.rgb = zendral_color::palette()[ink.aci];
                              ink.fg = c.index == 7;
                              return ink;
                          },
                      },
                      colour);
}

void draw_mtext_layout(Builder& b, const Ctx& ctx, const zendral_fonts::MTextLayout& layout,
                       const Ink& ink, float width) {
    for (const zendral_fonts::MTextPiece& piece : layout.pieces)
        b.shaped(ctx, piece_ink(ink, piece.colour), piece.shaped, width);
}

zendral_fonts::MTextLayout layout_mtext_entity(const Drawing& drawing,
                                               const zendral_model::MText& m) {
    return zendral_fonts::mtext::layout_mtext_with(m.contents, mtext_params(drawing, m));
}

std::optional<std::array<Vec2, 4>> mtext_fill_box(const zendral_model::MText& m,
                                                  const zendral_fonts::MTextLayout& layout) {
    if (!m.fill) return std::nullopt;
    for (const Vec2 c : layout.corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y)) return std::nullopt;
    // The margin grows with the scale from none at 1; an unusable scale, or
    // one beyond any use, gives none.
    const double scale = m.fill->scale;
    const double margin =
        std::isfinite(scale) && scale > 1.0 ? std::min(scale - 1.0, 10.0) * m.height : 0.0;
    const Vec2 u{std::cos(m.rotation), std::sin(m.rotation)};
    const Vec2 v{-u.y, u.x};
    // Top left, top right, bottom right, bottom left, each moved outwards.
    constexpr double kAlong[4] = {-1.0, 1.0, 1.0, -1.0};
    constexpr double kUp[4] = {1.0, 1.0, -1.0, -1.0};
    std::array<Vec2, 4> box = layout.corners;
    for (std::size_t k = 0; k < 4; ++k)
        box[k] = box[k] + u * (kAlong[k] * margin) + v * (kUp[k] * margin);
    return box;
}

namespace {

// Whether a text's fill masks in the window's colour: when it says so, and
// when it names no colour of its own (by layer or by block), as a fill in
// the text's own colour would hide the text.
bool window_fill(const zendral_model::MTextFill& fill) {
    if ((fill.flags & zendral_model::MTextFill::kWindowColor) != 0) return true;
    return !std::holds_alternative<zendral_color::Color::Index>(fill.color.value) &&
           !std::holds_alternative<zendral_color::Color::True>(fill.color.value);
}

// The colour of a text's own fill.
Ink fill_ink(const zendral_model::MTextFill& fill, const Ink& entity_ink) {
    return std::visit(zendral_base::Overloaded{
                          [&](const zendral_color::Color::Index& c) {
                              Ink ink;
                              ink.aci = c.index;
                              ink.rgb = zendral_color::palette()[c.index];
                              ink.fg = c.index == 7;
                              return ink;
                          },
                          [&](const zendral_color::Color::True& t) {
                              Ink ink;
                              ink.rgb = t.rgb;
                              return ink;
                          },
                          [&](const auto&) { return entity_ink; },
                      },
                      fill.color.value);
}

} // namespace

void mtext(Builder& b, const Ctx& ctx, const zendral_model::MText& m, const Ink& ink, float width) {
    zendral_fonts::MTextParams params = mtext_params(*ctx.drawing, m);
    // With fills shown, glyphs kept as text are drawn from their records.
    params.glyph_contours = !text_fills_shown(b, ctx);
    params.view = text_view(b, ctx);
    params.paths = false;
    const zendral_fonts::MTextLayout layout =
        zendral_fonts::mtext::layout_mtext_with(m.contents, params);
    const std::optional<std::array<Vec2, 4>> box = mtext_fill_box(m, layout);

    // The fill lies behind the text: in its own colour, or masking in the
    // colour of the window (or the paper) behind the drawing.
    if (box && b.opts.fill && m.fill->fills()) {
        const Vec2 tris[6] = {(*box)[0], (*box)[1], (*box)[2], (*box)[0], (*box)[2], (*box)[3]};
        const bool window = window_fill(*m.fill);
        const std::size_t before = b.list.prims.size();
        b.tris_at(ctx.handle, window ? ink : fill_ink(*m.fill, ink), tris, ctx.transform);
        if (window && b.list.prims.size() > before) b.list.prims.back().kind = kMask;
    }
    draw_mtext_layout(b, ctx, layout, ink, width);
    if (box && m.fill->framed()) {
        const Vec2 frame[5] = {(*box)[0], (*box)[1], (*box)[2], (*box)[3], (*box)[0]};
        b.polyline(ctx, ink, frame, width);
    }
}

} // namespace zendral_render
