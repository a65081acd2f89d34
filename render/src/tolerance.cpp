/*
 * Draws a tolerance frame by laying out its text as lines, symbols and placed texts, then sending
 * them to a Builder. The dimension style found by name supplies the colours and, through dim_text,
 * the font that the layout is measured with. draw resolves the two inks, asks for the layout,
 * flattens its curves with gdt_points and emits lines first, then symbols and texts. tolerance_in
 * runs the same layout without drawing, so both give the same geometry for the same drawing and
 * payload.
 */
#include "zendral_render/tolerance.hpp"

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <variant>

#include "entity_parts.hpp"
#include "zendral_base/overloaded.hpp"
#include "zendral_fonts/place.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/tolerance.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_text.hpp"

namespace zendral_render::tolerance {

namespace {

using zendral_model::DimStyle;
using zendral_model::GdtLayout;
using zendral_model::GdtPrim;
using zendral_model::Tolerance;

// The first dimension style of that name, ASCII case ignored; the default
// style when there is none.
DimStyle frame_style(const Drawing& d, const std::string& name) {
    if (const DimStyle* s = d.dim_style(name)) return *s;
    return DimStyle{};
}

// Only the x and y parts of the direction count. A direction that is not finite or almost zero
// gives an unrotated frame; the negated comparison also catches a NaN length.
double frame_angle(const Tolerance& t) {
    const Vec2 dir = t.dir.xy();
    if (!dir.is_finite() || !(dir.len() > 1e-12)) return 0.0;
    return zendral_geom::norm_angle(std::atan2(dir.y, dir.x));
}

GdtLayout layout(const Drawing& d, const Tolerance& t, const DimTextFont& f) {
    const auto [height, gap] = t.text_size(d);
    // The callback holds the font by reference, so it must not outlive this call.
    const zendral_model::GdtMeasure measure = [&f](std::string_view text, double h) {
        // The outline font's own widths are preferred; without a face, or when the text cannot be
        // measured with it, line_width decides instead.
        if (const zendral_fonts::Face* face = f.font.face()) {
            if (const std::optional<double> w =
                    zendral_fonts::ttf::width(*face, text, h, f.width_factor))
                return *w;
        }
        return zendral_fonts::line_width(text, h, f.width_factor);
    };
    return zendral_model::gdt::layout_frame(t.text, measure, t.insert.x, t.insert.y, frame_angle(t),
                                          height, gap);
}

// The layer an entity's ByLayer colour comes from: layer "0" inside a block
// reference stands for the reference's layer.
std::string_view effective_layer(const Ctx& ctx, const Common& c) {
    // The result is a view, not a copy, so the strings behind ctx and c must stay alive while it
    // is used.
    if (c.layer == "0" && ctx.inherited_layer) return *ctx.inherited_layer;
    return c.layer;
}

// A style colour as drawn: ByLayer through the layer's colour, ByBlock
// through the entity's effective colour. A "by" colour left unresolved at
// that level shows white, as palette index 7.
Ink style_ink(const Color& c, const Color& layer, const Color& entity) {
    // The colour that decides the palette index, found in one step: a ByLayer style colour on a
    // layer of index 3 gives index 3. The layer and entity colours should therefore be resolved
    // before the call.
    const Color& ref = std::holds_alternative<Color::ByLayer>(c.value)   ? layer
                       : std::holds_alternative<Color::ByBlock>(c.value) ? entity
                                                                         : c;
    Ink ink;
    ink.rgb = c.resolve(layer, entity);
    if (const auto* i = std::get_if<Color::Index>(&ref.value))
        ink.aci = i->index;
    else if (!std::holds_alternative<Color::True>(ref.value))
        ink.aci = 7;
    // Index 7 is marked as foreground whether it was set explicitly or stands in for an unresolved
    // colour.
    ink.fg = ink.aci == 7;
    return ink;
}

} // namespace

GdtLayout tolerance_in(const Drawing& drawing, const Tolerance& payload) {
    return layout(drawing, payload, dim_text(drawing, frame_style(drawing, payload.style)));
}

// Paths and triangles come back as stored and ignore the tolerance, which only affects circles and
// arcs. A triangle gives its three corners without repeating the first.
std::vector<Vec2> gdt_points(const GdtPrim& prim, double tolerance) {
    return std::visit(
        zendral_base::Overloaded{
            [](const GdtPrim::Path& p) { return p.points; },
            [&](const GdtPrim::Circle& c) { return circle_points(c.center, c.radius, tolerance); },
            [&](const GdtPrim::Arc& a) {
                // A negative radius is taken by its magnitude.
                const zendral_geom::Arc arc{a.center, std::fabs(a.radius),
                                            zendral_geom::norm_angle(a.start),
                                            zendral_geom::norm_angle(a.end)};
                std::vector<Vec2> pts;
                zendral_geom::Segment::arc(arc, true).tessellate(tolerance, pts);
                return pts;
            },
            [](const GdtPrim::Triangle& t) {
                return std::vector<Vec2>{t.a, t.b, t.c};
            },
        },
        prim.v);
}

// Needs a non-null ctx.drawing, which is dereferenced unchecked.
void draw(Builder& b, const Ctx& ctx, const Entity& e, const Tolerance& payload, float width,
          double tolerance) {
    const Drawing& d = *ctx.drawing;
    const DimStyle style = frame_style(d, payload.style);

    // A layer for which no colour is found counts as palette index 7.
    const Color layer = ctx.layer_color(effective_layer(ctx, e.common)).value_or(Color::Index{7});
    const Color& own = e.common.color;
    // The entity's colour is settled before the inks: with a ByBlock text colour, a ByLayer entity
    // and a layer of index 3, this becomes 3 and so does the text ink.
    const Color entity = std::holds_alternative<Color::ByLayer>(own.value)   ? layer
                         : std::holds_alternative<Color::ByBlock>(own.value) ? ctx.inherited_color
                                                                             : own;
    const Ink frame_ink = style_ink(style.dimLineColor, layer, entity);
    const Ink text_ink = style_ink(style.textColor, layer, entity);

    // The same font measures the layout here and places the texts below; using two would make the
    // texts miss the widths their boxes were sized for.
    const DimTextFont font = dim_text(d, style);
    const GdtLayout l = layout(d, payload, font);

    for (const GdtPrim& p : l.lines) b.polyline(ctx, frame_ink, gdt_points(p, tolerance), width);
    // With text switched off the frame's lines are still drawn, but its symbols go together with
    // its texts.
    if (!b.opts.text) return;

    for (const GdtPrim& p : l.symbols) {
        // Triangles are filled; other symbols are stroked as polylines in the text colour.
        if (const auto* t = std::get_if<GdtPrim::Triangle>(&p.v)) {
            const std::array<Vec2, 3> tri{t->a, t->b, t->c};
            b.tris_at(ctx.handle, text_ink, tri, ctx.transform);
        } else {
            b.polyline(ctx, text_ink, gdt_points(p, tolerance), width);
        }
    }
    for (const zendral_model::GdtText& t : l.texts) {
        zendral_fonts::TextPlacement at;
        at.insert = t.position;
        at.height = t.height;
        at.rotation = t.rotation;
        at.width_factor = font.width_factor;
        at.oblique = font.oblique;
        b.shaped(ctx, text_ink, zendral_fonts::place(font.font, t.text, at).first, width);
    }
}

} // namespace zendral_render::tolerance
