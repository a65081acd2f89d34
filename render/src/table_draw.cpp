// Table drawing: the table's geometry handed to the display-list builder,
// fills first, then border lines, then cell texts, each in the colour and
// width its cell style gives, with "by layer" and "by block" standing for the
// table entity's own colour and width.

#include <array>
#include <cstdint>
#include <optional>
#include <variant>

#include "zendral_fonts/mtext.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/table.hpp"
#include "zendral_render/text.hpp"

namespace zendral_render::table {

namespace {

// A cell style colour as drawn. Palette index 7 is handed to `resolve` for
// the layer and block colours, which an index or true colour never asks for.
Ink table_color_ink(const Color& c, const Ink& entity) {
    if (std::holds_alternative<Color::ByLayer>(c.value) ||
        std::holds_alternative<Color::ByBlock>(c.value))
        return entity;
    const Color white = Color::Index{7};
    Ink ink;
    ink.rgb = c.resolve(white, white);
    if (const auto* i = std::get_if<Color::Index>(&c.value)) ink.aci = i->index;
    ink.fg = ink.aci == 7;
    return ink;
}

// LWDEFAULT in hundredths of a millimetre when it is an integer 0..211,
// else 0.25 mm.
float table_default_width(const zendral_model::Drawing& d) {
    if (const zendral_model::HVal* v = d.header.get("LWDEFAULT")) {
        const std::optional<std::int64_t> n = v->as_i64();
        if (n && *n >= 0 && *n <= 211) return static_cast<float>(static_cast<double>(*n) / 100.0);
    }
    return 0.25f;
}

float table_line_width(const Lineweight& lw, float entity, const zendral_model::Drawing& d) {
    switch (lw.kind) {
    case Lineweight::Kind::ByLayer:
    case Lineweight::Kind::ByBlock:
        return entity;
    case Lineweight::Kind::Default:
        return table_default_width(d);
    case Lineweight::Kind::Mm100:
        break;
    }
    return static_cast<float>(static_cast<double>(lw.mm100) / 100.0);
}

} // namespace

void draw(Builder& b, const Ctx& ctx, const zendral_model::Table& table, const Ink& ink,
          float width) {
    const zendral_model::Drawing& d = *ctx.drawing;
    const TableGeom g = table_geometry(d, table);

    if (b.opts.fill) {
        for (const TableFill& f : g.fills) {
            const auto& c = f.corners;
            const std::array<Vec2, 6> tris{c[0], c[1], c[2], c[0], c[2], c[3]};
            b.tris_at(ctx.handle, table_color_ink(f.color, ink), tris, ctx.transform);
        }
    }

    for (const TableLine& l : g.lines) {
        const std::array<Vec2, 2> pts{l.a, l.b};
        // Lineweights hidden: every line as thin as the rest of the drawing.
        const float w = b.opts.lineweights ? table_line_width(l.lineweight, width, d) : width;
        b.polyline(ctx, table_color_ink(l.color, ink), pts, w);
    }

    if (!b.opts.text) return;
    // With fills shown, glyphs kept as text are drawn from their records.
    const bool contours = !text_fills_shown(b, ctx);
    const zendral_fonts::TextView view = text_view(b, ctx);
    for (const TableText& t : g.texts) {
        const zendral_model::TextStyle style = text_style(d, t.style);
        zendral_fonts::MTextParams p;
        p.insert = t.pos;
        p.height = t.height;
        p.width = 0.0; // cell texts never wrap, however narrow the cell
        p.rotation = 0.0;
        p.line_spacing = 1.0;
        p.line_spacing_exact = false;
        p.attach = t.align;
        p.face = zendral_fonts::TextFont::resolve(style.font);
        p.width_factor = style.widthFactor;
        p.oblique = style.oblique;
        p.glyph_contours = contours;
        p.view = view;
        p.paths = false;
        draw_mtext_layout(b, ctx, zendral_fonts::mtext::layout_mtext_with(t.text, p),
                          table_color_ink(t.color, ink), width);
    }
}

} // namespace zendral_render::table
