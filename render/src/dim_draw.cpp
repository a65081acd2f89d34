// A dimension drawn from its own layout, with the colours, lineweights and
// linetypes its style gives to dimension lines, extension lines and text.
#include <algorithm>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "entity_parts.hpp"
#include "zendral_base/utf8.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_render/context.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_render {

namespace {
namespace dimdraw {

using zendral_model::Lineweight;

bool by_colour(const Color& c) {
    return std::holds_alternative<Color::ByLayer>(c.value) ||
           std::holds_alternative<Color::ByBlock>(c.value);
}

// A style colour as ink: "ByLayer" is the layer's colour, "ByBlock" the
// dimension's own.
Ink style_ink(const Color& c, const Color& layer, const Color& own) {
    // One step of lookup only: ref may itself still be ByLayer or ByBlock. Such a colour counts as
    // index 7 with fg set, an index colour such as 3 keeps aci 3, and a colour without an index
    // gets aci 0.
    const Color& ref = std::holds_alternative<Color::ByLayer>(c.value)   ? layer
                       : std::holds_alternative<Color::ByBlock>(c.value) ? own
                                                                         : c;
    const auto* index = std::get_if<Color::Index>(&ref.value);
    Ink ink;
    ink.fg = by_colour(ref) || (index && index->index == 7);
    ink.aci = by_colour(ref) ? 7 : index ? index->index : 0;
    ink.rgb = c.resolve(layer, own);
    return ink;
}

// The drawing's default lineweight. The header holds hundredths, so 35 gives 0.35; a missing value
// or one outside 0 to 211 gives 0.25.
float lwdefault(const Drawing& d) {
    if (const zendral_model::HVal* v = d.header.get("LWDEFAULT")) {
        if (const auto n = v->as_i64(); n && *n >= 0 && *n < 212)
            return static_cast<float>(static_cast<double>(*n) / 100.0);
    }
    return 0.25f;
}

// ByBlock takes the width the dimension itself is drawn with. ByLayer, and a number above 211, go
// on to the layer's own weight, and without a numeric one there the drawing default applies.
float style_width(Lineweight lw, float entity_width, const Drawing& d,
                  const zendral_model::Layer* layer) {
    switch (lw.kind) {
    case Lineweight::Kind::Default:
        return lwdefault(d);
    case Lineweight::Kind::ByBlock:
        return entity_width;
    case Lineweight::Kind::Mm100:
        if (lw.mm100 <= 211) return static_cast<float>(lw.mm100 / 100.0);
        break;
    case Lineweight::Kind::ByLayer:
        break;
    }
    if (layer && layer->lineweight.kind == Lineweight::Kind::Mm100)
        return static_cast<float>(layer->lineweight.mm100 / 100.0);
    return lwdefault(d);
}

// A linetype without elements has no pattern to draw, and nullptr is how that is passed on.
const zendral_model::Linetype* dashed(const zendral_model::Linetype* lt) {
    return lt && !lt->elements.empty() ? lt : nullptr;
}

// The name is compared trimmed and in lower case. Empty and ByBlock mean the linetype handed in
// for the dimension; a linetype that is missing or has no pattern ends as nullptr.
const zendral_model::Linetype* style_linetype(const std::string& name,
                                              const zendral_model::Linetype* entity_lt,
                                              const Drawing& d, const zendral_model::Layer* layer) {
    const std::string n = zendral_base::utf8::ascii_lower(zendral_base::utf8::trim(name));
    if (n.empty() || n == "byblock") return entity_lt;
    if (n == "bylayer") return layer ? dashed(d.linetype(layer->linetype)) : nullptr;
    return dashed(d.linetype(n));
}

} // namespace dimdraw
} // namespace

// Lays the dimension out with dimension_in, settles three pens (dimension line, first and second
// extension line), strokes each layout line with the pen its role asks for, then adds fills and
// text.
void dimension(Builder& b, const Ctx& ctx, const Entity& e, const zendral_model::Dimension& dim,
               const zendral_model::Linetype* linetype, float width, double ltscale) {
    using namespace dimdraw;
    const Drawing& d = *ctx.drawing;
    const zendral_model::DimStyle* named = d.dim_style(dim.style);
    const zendral_model::DimStyle s =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(dim.overrides.get());
    const dim::DimGeometry g = dim::dimension_in(d, dim);

    // A dimension on layer 0 takes the inherited layer when the context has one; the ByLayer
    // lookups below use the resulting name.
    const std::string& layer_name =
        e.common.layer == "0" && ctx.inherited_layer ? *ctx.inherited_layer : e.common.layer;
    const zendral_model::Layer* layer = d.layer(layer_name);
    const Color L = ctx.layer_color(layer_name).value_or(Color::Index{7});
    const Color& own = e.common.color;
    // The dimension's own colour with its reference followed, because a ByBlock colour in the
    // style points to this one.
    const Color Ec = std::holds_alternative<Color::ByLayer>(own.value)   ? L
                     : std::holds_alternative<Color::ByBlock>(own.value) ? ctx.inherited_color
                                                                         : own;

    Working dim_w;
    dim_w.ink = style_ink(s.dimLineColor, L, Ec);
    dim_w.ltscale = ltscale;
    dim_w.min_pattern = b.opts.min_pattern / ctx.scale();
    // Copied before widths and linetypes are set, so ext_w needs its own values for both below.
    Working ext_w = dim_w;
    ext_w.ink = style_ink(s.extLineColor, L, Ec);
    if (b.opts.lineweights) {
        dim_w.width = style_width(s.dimLineweight, width, d, layer);
        ext_w.width = style_width(s.extLineweight, width, d, layer);
    }
    dim_w.linetype = style_linetype(s.dimLinetype, linetype, d, layer);
    ext_w.linetype = style_linetype(s.extLinetype1, linetype, d, layer);
    // Taken after ext_w has its ink and width, since the second extension line differs only in
    // linetype.
    Working ext2_w = ext_w;
    ext2_w.linetype = style_linetype(s.extLinetype2, linetype, d, layer);

    for (std::size_t i = 0; i < g.lines.size(); ++i) {
        if (g.roles[i] == dim::LineRole::Dimension) {
            stroke(b, ctx, dim_w, g.lines[i]);
            continue;
        }
        const bool second =
            std::find(g.second_ext.begin(), g.second_ext.end(), i) != g.second_ext.end();
        stroke(b, ctx, second ? ext2_w : ext_w, g.lines[i]);
    }
    // Arrowheads are filled whatever the fill switch says.
    for (const std::vector<Vec2>& fill : g.fills)
        b.tris_at(ctx.handle, dim_w.ink, fill, ctx.transform);
    if (b.opts.text) {
        // The layout has already placed and turned the glyphs, so they go out as one ready run,
        // with the dimension's own width rather than a style width.
        zendral_fonts::Shaped run;
        run.polylines = g.text_strokes;
        run.glyph_fills = g.text_outlines;
        run.glyphs = g.text_glyphs;
        b.shaped(ctx, style_ink(s.textColor, L, Ec), run, width);
    }
}

} // namespace zendral_render
