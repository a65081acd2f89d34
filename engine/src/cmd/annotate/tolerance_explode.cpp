// A feature control frame exploded: the renderer's layout of the frame turned
// into lines, polylines, circles, arcs, solids and single-line texts.
#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "cmd/annotate/tolerance.hpp"
#include "zendral_geom/curve.hpp"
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
    out.push_back(Entity{{}, common, std::move(kind)});
}

// The width factor and slant the frame's texts are drawn with: those of the
// text style the dimension style names, where usable. The slant is kept so
// that the pieces look like the frame they replace.
std::pair<double, double> text_shape(const zendral_model::Drawing& drawing,
                                     const std::string& text_style) {
    const zendral_model::TextStyle* ts = drawing.text_style(text_style);
    if (!ts) return {1.0, 0.0};
    const double width =
        std::isfinite(ts->widthFactor) && ts->widthFactor > 0.0 ? ts->widthFactor : 1.0;
    return {width, std::isfinite(ts->oblique) ? ts->oblique : 0.0};
}

} // namespace

std::optional<EntityKind> prim_kind(const GdtPrim& prim) {
    if (const auto* path = std::get_if<GdtPrim::Path>(&prim.v)) {
        if (path->points.size() == 2)
            return EntityKind{zendral_model::Line{flat(path->points[0]), flat(path->points[1])}};
        if (path->points.size() < 2) return std::nullopt;
        zendral_model::LwPolyline pl;
        for (Vec2 p : path->points) pl.vertices.push_back(zendral_geom::PolyVertex::make(p));
        return EntityKind{std::move(pl)};
    }
    if (const auto* c = std::get_if<GdtPrim::Circle>(&prim.v))
        return EntityKind{zendral_model::Circle{flat(c->center), std::abs(c->radius)}};
    if (const auto* a = std::get_if<GdtPrim::Arc>(&prim.v))
        return EntityKind{zendral_model::Arc{flat(a->center), a->radius,
                                             zendral_geom::norm_angle(a->start),
                                             zendral_geom::norm_angle(a->end)}};
    const auto& t = std::get<GdtPrim::Triangle>(prim.v);
    zendral_model::Solid s;
    s.corners = {flat(t.a), flat(t.b), flat(t.c), flat(t.c)};
    return EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)};
}

std::vector<Entity> explode(const zendral_model::Drawing& drawing, const Entity& frame) {
    const auto* payload = frame.kind.get<zendral_model::Tolerance>();
    if (!payload) return {};
    const zendral_model::DimStyle* named = drawing.dim_style(payload->style);
    const zendral_model::DimStyle style = named ? *named : zendral_model::DimStyle{};

    Common common = frame.common;
    common.annoScales = std::vector<zendral_model::AnnoScale>{};
    common.xdata = std::vector<zendral_model::RawTag>{};
    const Common edges = in_colour(common, style.dimLineColor);
    const Common texts = in_colour(common, style.textColor);

    const zendral_model::GdtLayout layout =
        zendral_render::tolerance::tolerance_in(drawing, *payload);
    const auto [width_factor, oblique] = text_shape(drawing, style.textStyle);
    std::vector<Entity> out;
    for (const GdtPrim& p : layout.lines)
        if (auto kind = prim_kind(p)) add(out, edges, std::move(*kind));
    for (const GdtPrim& p : layout.symbols)
        if (auto kind = prim_kind(p)) add(out, texts, std::move(*kind));
    for (const zendral_model::GdtText& t : layout.texts) {
        zendral_model::Text text;
        text.value = t.text;
        text.insert = flat(t.position);
        text.height = t.height;
        text.rotation = t.rotation;
        text.widthFactor = width_factor;
        text.oblique = oblique;
        text.style = style.textStyle;
        add(out, texts, EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(text))});
    }
    return out;
}

} // namespace zendral_engine::cmd::tolerance
