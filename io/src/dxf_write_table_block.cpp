#include "dxf_write_table_block.hpp"

#include <string>
#include <utility>

#include "zendral_model/drawing.hpp"
#include "zendral_render/table.hpp"

namespace zendral_io::dxf_write {

namespace {

using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;

Vec3 table_block_point(Vec2 p) {
    return {p.x, p.y, 0.0};
}

Entity table_block_entity(const Common& common, EntityKind kind) {
    return Entity{zendral_model::Handle{}, common, std::move(kind)};
}

} // namespace

std::vector<Entity> table_block_entities(const zendral_model::Drawing& drawing,
                                         const zendral_model::Table& table,
                                         std::string_view layer) {
    const zendral_render::table::TableGeom g =
        zendral_render::table::table_geometry(drawing, table);
    Common base;
    base.layer = std::string(layer);
    base.color = zendral_model::Color::ByBlock{};

    std::vector<Entity> out;
    out.reserve(g.fills.size() + g.lines.size() + g.texts.size());
    for (const zendral_render::table::TableFill& f : g.fills) {
        Common c = base;
        c.color = f.color;
        // A SOLID is filled through its corners 1, 2, 4, 3: the cell's
        // bottom edge first, then its top edge in the same direction.
        zendral_model::Solid s;
        s.corners = {table_block_point(f.corners[0]), table_block_point(f.corners[1]),
                     table_block_point(f.corners[3]), table_block_point(f.corners[2])};
        out.push_back(
            table_block_entity(c, EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)}));
    }
    for (const zendral_render::table::TableLine& l : g.lines) {
        Common c = base;
        c.color = l.color;
        c.lineweight = l.lineweight;
        out.push_back(table_block_entity(
            c, EntityKind{zendral_model::Line{table_block_point(l.a), table_block_point(l.b)}}));
    }
    for (const zendral_render::table::TableText& t : g.texts) {
        if (t.text.empty()) continue;
        Common c = base;
        c.color = t.color;
        zendral_model::MText m;
        m.insert = table_block_point(t.pos);
        m.height = t.height;
        m.width = 0.0;
        m.rotation = 0.0;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        m.attach = t.align;
        m.columns.reset();
        m.contents = t.text;
        m.style = drawing.text_style(t.style) != nullptr ? t.style : std::string("Standard");
        out.push_back(table_block_entity(
            c, EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))}));
    }
    return out;
}

} // namespace zendral_io::dxf_write
