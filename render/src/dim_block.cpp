/*
 * Turns a dimension into the separate lines, solids and text that show it. dim_block_of takes a
 * whole entity, hands its dimension and layer to dim_block_entities and then sets the height of
 * what comes back. dim_block_entities asks dimension_in for the finished layout and copies each
 * part out with the colour, linetype and lineweight of the style. The layout is flat, so the parts
 * are built at z 0 first and lifted afterwards where the plane calls for it.
 */
#include "zendral_render/dim_block.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "zendral_model/dim_style.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/dim_layout.hpp"

namespace zendral_render::dim {

namespace {

using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;

Vec3 on_plane(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// The parts take the colour, linetype and lineweight the dimension style
// gives them; where it gives none (ByBlock, its default) they follow the
// dimension that shows them.
Common part_on(std::string_view layer, const zendral_model::Color& color,
               std::string_view linetype, const zendral_model::Lineweight& lineweight) {
    Common c;
    c.layer = std::string(layer);
    c.color = color;
    c.linetype = linetype.empty() ? std::string("ByBlock") : std::string(linetype);
    c.lineweight = lineweight;
    return c;
}

// A made entity (a line, a solid or the text, all at z 0) raised to the
// elevation `z`.
void lift(Entity& e, double z) {
    if (auto* l = e.kind.get<zendral_model::Line>()) {
        l->a.z = z;
        l->b.z = z;
    } else if (auto* s = e.kind.get<zendral_model::Solid>()) {
        for (Vec3& c : s->corners) c.z = z;
    } else if (auto* m = e.kind.get<zendral_model::MText>()) {
        m->insert.z = z;
    }
}

} // namespace

// The order of the result is fixed: lines in layout order, then arrowheads, then at most one text.
// A style name the drawing does not know gives a default style, still with the dimension's own
// overrides.
std::vector<Entity> dim_block_entities(const zendral_model::Drawing& drawing,
                                       const zendral_model::Dimension& dimension,
                                       std::string_view layer) {
    const zendral_model::DimStyle* named = drawing.dim_style(dimension.style);
    const zendral_model::DimStyle style =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(dimension.overrides.get());
    const DimGeometry g = dimension_in(drawing, dimension);
    const Common dim_line =
        part_on(layer, style.dimLineColor, style.dimLinetype, style.dimLineweight);
    const Common ext_line1 =
        part_on(layer, style.extLineColor, style.extLinetype1, style.extLineweight);
    const Common ext_line2 =
        part_on(layer, style.extLineColor, style.extLinetype2, style.extLineweight);
    const Common text =
        part_on(layer, style.textColor, std::string_view(), zendral_model::Lineweight::by_block());

    std::vector<Entity> out;
    for (std::size_t n = 0; n < g.lines.size(); ++n) {
        const std::vector<Vec2>& stroke = g.lines[n];
        const bool extension = n < g.roles.size() && g.roles[n] == LineRole::Extension;
        // second_ext holds indexes into g.lines, so n must stay the index of the whole stroke. The
        // two extension lines differ only in linetype.
        const bool second = std::find(g.second_ext.begin(), g.second_ext.end(), n) !=
                            g.second_ext.end();
        const Common& common = !extension ? dim_line : second ? ext_line2 : ext_line1;
        // A stroke of four points becomes three separate lines; one with fewer than two points
        // gives none.
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
            out.push_back(Entity{
                zendral_model::Handle{}, common,
                EntityKind{zendral_model::Line{on_plane(stroke[i]), on_plane(stroke[i + 1])}}});
        }
    }
    // Arrowheads take the dimension line's colour, solid whatever its linetype.
    Common head = dim_line;
    head.linetype = "ByBlock";
    for (const std::vector<Vec2>& fill : g.fills) {
        if (fill.size() != 3) continue;
        zendral_model::Solid s;
        // A solid has four corners, so the triangle's third point is used twice.
        s.corners = {on_plane(fill[0]), on_plane(fill[1]), on_plane(fill[2]), on_plane(fill[2])};
        out.push_back(Entity{zendral_model::Handle{}, head,
                             EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)}});
    }
    // The test looks at the text without its formatting, because g.text can hold codes that leave
    // nothing to read.
    if (!g.plain.empty()) {
        zendral_model::MText m;
        // The text keeps its formatting: a tolerance or a fraction stays
        // stacked at its own height, as the dimension draws it.
        m.contents = decode_percent_codes(g.text);
        m.style = style.textStyle;
        m.insert = on_plane(g.text_pos);
        m.height = g.text_height;
        m.rotation = g.text_rotation;
        // Zero width, single spacing and attach 5 repeat what text_params gives the layout, so the
        // entity sits on text_pos just as the measured text did.
        m.width = 0.0;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        m.attach = 5;
        out.push_back(Entity{zendral_model::Handle{}, text,
                             EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))}});
    }
    return out;
}

// An entity of another kind gives an empty list.
std::vector<Entity> dim_block_of(const zendral_model::Drawing& drawing, const Entity& dimension) {
    const auto* dim = dimension.kind.get<zendral_model::Dimension>();
    if (dim == nullptr) return {};
    std::vector<Entity> out = dim_block_entities(drawing, *dim, dimension.common.layer);
    // Only a tilted plane takes its elevation from defpt here; on other planes the parts keep z 0.
    if (zendral_model::plane_kind(dimension.common.extrusion) == zendral_model::PlaneKind::Tilted)
        for (Entity& e : out) lift(e, dim->defpt.z);
    return out;
}

} // namespace zendral_render::dim
