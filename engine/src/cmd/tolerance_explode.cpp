/*
 * Breaks a tolerance frame into plain entities: lines, circles, arcs, solids and texts. The render
 * module lays the frame out, and the geometry here comes from that layout. Line work and symbols
 * go through one conversion and differ only in colour, while texts are built separately. Each
 * piece starts from the frame's common properties, with the colour taken from the dimension style
 * where that style sets a real one. The result is only returned; the drawing itself is read and
 * not changed.
 */
#include <utility>
#include <variant>

#include "zendral_engine/cmd/tolerance.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/gdt.hpp"
#include "zendral_render/tolerance.hpp"

namespace zendral_engine::cmd::tolerance {

namespace {

using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Common;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::GdtPrim;

Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

// The frame's properties in a colour of its style: a palette or true colour
// replaces the frame's own; by layer and by block leave it, as the frame is
// drawn then in its own colour.
Common in_colour(const Common& frame, const zendral_model::Color& style_colour) {
    Common c = frame;
    if (std::holds_alternative<zendral_model::Color::Index>(style_colour.value) ||
        std::holds_alternative<zendral_model::Color::True>(style_colour.value))
        c.color = style_colour;
    return c;
}

void add(std::vector<Entity>& out, const Common& common, EntityKind kind) {
    // The first member stays value-initialised, so a piece does not take over the frame's handle.
    out.push_back(Entity{{}, common, std::move(kind)});
}

// One primitive of the layout as entities: a line per path piece, a circle,
// an arc, or a solid for a filled triangle.
void add_prim(std::vector<Entity>& out, const Common& common, const GdtPrim& prim) {
    if (const auto* path = std::get_if<GdtPrim::Path>(&prim.v)) {
        // A path of four points gives three lines. Writing the test as i + 1 keeps an empty path
        // from wrapping the unsigned size, and the path is closed only if its last point repeats
        // the first.
        for (std::size_t i = 0; i + 1 < path->points.size(); ++i)
            add(out, common,
                EntityKind{zendral_model::Line{flat(path->points[i]), flat(path->points[i + 1])}});
    } else if (const auto* c = std::get_if<GdtPrim::Circle>(&prim.v)) {
        add(out, common, EntityKind{zendral_model::Circle{flat(c->center), c->radius}});
    } else if (const auto* a = std::get_if<GdtPrim::Arc>(&prim.v)) {
        add(out, common,
            EntityKind{zendral_model::Arc{flat(a->center), a->radius,
                                          zendral_geom::norm_angle(a->start),
                                          zendral_geom::norm_angle(a->end)}});
    } else if (const auto* t = std::get_if<GdtPrim::Triangle>(&prim.v)) {
        zendral_model::Solid s;
        // A solid has four corners, so the third is given twice to make a triangle.
        s.corners = {flat(t->a), flat(t->b), flat(t->c), flat(t->c)};
        add(out, common, EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)});
    }
}

} // namespace

// Gives an empty list for an entity that is not a tolerance. The caller has to add the pieces and
// deal with the frame.
std::vector<Entity> explode(const zendral_model::Drawing& drawing, const Entity& frame) {
    const auto* payload = frame.kind.get<zendral_model::Tolerance>();
    if (!payload) return {};
    const zendral_model::DimStyle* named = drawing.dim_style(payload->style);
    // A style name the drawing doesn't know falls back to a default-constructed style.
    const zendral_model::DimStyle style = named ? *named : zendral_model::DimStyle{};

    Common common = frame.common;
    // Annotation scales and extended data belong to the frame as a whole, so they are emptied
    // before the two coloured sets are derived and no piece carries them.
    common.annoScales = std::vector<zendral_model::AnnoScale>{};
    common.xdata = std::vector<zendral_model::RawTag>{};
    const Common edges = in_colour(common, style.dimLineColor);
    const Common texts = in_colour(common, style.textColor);

    const zendral_model::GdtLayout layout =
        zendral_render::tolerance::tolerance_in(drawing, *payload);
    std::vector<Entity> out;
    // The order of the result is line work, then symbols, then texts.
    for (const GdtPrim& p : layout.lines) add_prim(out, edges, p);
    for (const GdtPrim& p : layout.symbols) add_prim(out, texts, p);
    for (const zendral_model::GdtText& t : layout.texts) {
        zendral_model::Text text;
        text.value = t.text;
        text.insert = flat(t.position);
        text.height = t.height;
        text.rotation = zendral_geom::norm_angle(t.rotation);
        text.style = style.textStyle;
        add(out, texts, EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(text))});
    }
    return out;
}

} // namespace zendral_engine::cmd::tolerance
