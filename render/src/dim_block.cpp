#include "zendral_render/dim_block.hpp"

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

// The entities take their colour from the dimension that shows them.
Common by_block_on(std::string_view layer) {
    Common c;
    c.layer = std::string(layer);
    c.color = zendral_model::Color::ByBlock{};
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

std::vector<Entity> dim_block_entities(const zendral_model::Drawing& drawing,
                                       const zendral_model::Dimension& dimension,
                                       std::string_view layer) {
    const zendral_model::DimStyle* named = drawing.dim_style(dimension.style);
    const zendral_model::DimStyle style =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(dimension.overrides.get());
    const DimGeometry g = dimension_in(drawing, dimension);
    const Common common = by_block_on(layer);

    std::vector<Entity> out;
    for (const std::vector<Vec2>& stroke : g.lines) {
        for (std::size_t i = 0; i + 1 < stroke.size(); ++i) {
            out.push_back(Entity{
                zendral_model::Handle{}, common,
                EntityKind{zendral_model::Line{on_plane(stroke[i]), on_plane(stroke[i + 1])}}});
        }
    }
    for (const std::vector<Vec2>& fill : g.fills) {
        if (fill.size() != 3) continue;
        zendral_model::Solid s;
        s.corners = {on_plane(fill[0]), on_plane(fill[1]), on_plane(fill[2]), on_plane(fill[2])};
        out.push_back(Entity{zendral_model::Handle{}, common,
                             EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)}});
    }
    if (!g.plain.empty()) {
        zendral_model::MText m;
        m.contents = g.plain;
        m.style = style.textStyle;
        m.insert = on_plane(g.text_pos);
        m.height = g.text_height;
        m.rotation = g.text_rotation;
        m.width = 0.0;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        m.attach = 5;
        out.push_back(Entity{zendral_model::Handle{}, common,
                             EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))}});
    }
    return out;
}

std::vector<Entity> dim_block_of(const zendral_model::Drawing& drawing, const Entity& dimension) {
    const auto* dim = dimension.kind.get<zendral_model::Dimension>();
    if (dim == nullptr) return {};
    std::vector<Entity> out = dim_block_entities(drawing, *dim, dimension.common.layer);
    if (zendral_model::plane_kind(dimension.common.extrusion) == zendral_model::PlaneKind::Tilted)
        for (Entity& e : out) lift(e, dim->defpt.z);
    return out;
}

} // namespace zendral_render::dim
