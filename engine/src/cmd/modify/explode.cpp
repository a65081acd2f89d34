#include "cmd/modify/explode.hpp"

#include "zendral_model/anno_scale.hpp"

#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include <nlohmann/json.hpp>

#include "cmd/annotate/tolerance.hpp"
#include "cmd/draw/curves.hpp"
#include "cmd/draw/mline.hpp"
#include "cmd/objectedit/edit_helpers.hpp"
#include "zendral_engine/assoc/assoc.hpp"
#include "zendral_engine/cmd/arrays/core.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_fonts/mtext_codes.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_model/anno_display.hpp"
#include "zendral_model/block.hpp"
#include "zendral_model/dim_style.hpp"
#include "zendral_model/entity_plane.hpp"
#include "zendral_render/dim_layout.hpp"

#include "../all_or_nothing.hpp"

namespace zendral_engine::cmd::modify {

using nlohmann::json;
using zendral_base::fail;
using zendral_geom::Mat3;
using zendral_geom::Vec2;
using zendral_geom::Vec3;
using zendral_model::Common;
using zendral_model::Drawing;
using zendral_model::Entity;
using zendral_model::EntityKind;
using zendral_model::Handle;
using zendral_model::KindId;
using Pieces = std::vector<Entity>;

namespace {

// The entity as exploded: an annotative one at the size the current
// annotation scale shows it (its stored size when that scale hides it),
// without its scales, so that no piece is annotative.
Entity as_shown(const Drawing& d, const Entity& e) {
    const zendral_model::Common& c = e.common;
    if (!zendral_model::anno::annotation_capable(e) || c.annoScales.empty()) return e;
    const zendral_model::AnnoDisplay shown = d.anno_draw(e);
    Entity copy = e;
    if (const auto* scaled = std::get_if<zendral_model::AnnoDisplay::Scaled>(&shown.v))
        copy = zendral_model::anno::anno_scaled(e, scaled->factor);
    copy.common.annoScales = std::vector<zendral_model::AnnoScale>{};
    return copy;
}

Vec3 flat(Vec2 p) {
    return {p.x, p.y, 0.0};
}

Entity piece(const Common& common, EntityKind kind) {
    return Entity{Handle{}, common, std::move(kind)};
}

// A line for each straight segment, an arc (counter-clockwise from its start
// to its end angle) for each bent one; all at z 0.
Pieces segment_pieces(const Common& common, const std::vector<zendral_geom::Segment>& segments) {
    Pieces out;
    out.reserve(segments.size());
    for (const zendral_geom::Segment& s : segments) {
        if (const auto* a = s.as_arc()) {
            out.push_back(piece(
                common, EntityKind{zendral_model::Arc{flat(a->arc.center), a->arc.radius,
                                                      zendral_geom::norm_angle(a->arc.start),
                                                      zendral_geom::norm_angle(a->arc.end)}}));
        } else {
            out.push_back(
                piece(common, EntityKind{zendral_model::Line{flat(s.start()), flat(s.end())}}));
        }
    }
    return out;
}

Pieces polyline3d_pieces(const Common& common, const zendral_model::Polyline3d& p) {
    Pieces out;
    const std::size_t n = p.points.size();
    if (n < 2) return out;
    for (std::size_t i = 0; i + 1 < n; ++i)
        out.push_back(piece(common, EntityKind{zendral_model::Line{p.points[i], p.points[i + 1]}}));
    if (p.closed)
        out.push_back(piece(common, EntityKind{zendral_model::Line{p.points[n - 1], p.points[0]}}));
    return out;
}

// Each line of the plain text becomes a text, 5/3 of the height below the
// one before, the first one height below the insertion point, all left on
// their baseline.
Pieces mtext_pieces(const Common& common, const zendral_model::MText& m) {
    const std::string plain = zendral_fonts::plain_mtext(m.contents);
    std::vector<std::string> lines;
    std::size_t from = 0;
    for (std::size_t at = plain.find('\n'); at != std::string::npos; at = plain.find('\n', from)) {
        lines.push_back(plain.substr(from, at - from));
        from = at + 1;
    }
    lines.push_back(plain.substr(from));

    constexpr double kQuarterTurn = 1.5707963267948966;
    const Vec2 down = Vec2::polar({0.0, 0.0}, 1.0, m.rotation - kQuarterTurn);
    Pieces out;
    out.reserve(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        zendral_model::Text t;
        t.value = std::move(lines[i]);
        t.style = m.style;
        t.height = m.height;
        t.rotation = zendral_geom::norm_angle(m.rotation);
        const double drop = (1.0 + static_cast<double>(i) * (5.0 / 3.0)) * m.height;
        t.insert = flat(m.insert.xy() + down * drop);
        out.push_back(
            piece(common, EntityKind{zendral_model::Boxed<zendral_model::Text>(std::move(t))}));
    }
    return out;
}

std::optional<Pieces> insert_pieces(const Drawing& d, const Entity& e) {
    // An array that gives nothing (its source block is empty) explodes as
    // the ordinary reference it also is.
    if (auto items = array::explode_array(d, e); items && !items->empty()) return items;
    const auto* ins = e.kind.get<zendral_model::Insert>();
    const std::shared_ptr<const zendral_model::Block>* block = d.block(ins->block);
    if (!block) return std::nullopt;
    const Mat3 placement = ins->transform((*block)->base.xy());
    Pieces out;
    out.reserve((*block)->entities.size());
    for (const zendral_model::EntityPtr& inner : (*block)->entities)
        out.push_back(block_piece(*inner, placement, e.common));
    return out;
}

// The dimension as the renderer lays it out from its definition points: its
// strokes, its arrowheads and its text.
Pieces dimension_pieces(const Drawing& d, const Common& common,
                        const zendral_model::Dimension& dim) {
    const zendral_render::dim::DimGeometry g = zendral_render::dim::dimension_in(d, dim);
    const zendral_model::DimStyle* named = d.dim_style(dim.style);
    const zendral_model::DimStyle style =
        (named ? *named : zendral_model::DimStyle{}).with_overrides(dim.overrides.get());

    Pieces out;
    for (const std::vector<Vec2>& run : g.lines) {
        if (run.size() == 2) {
            out.push_back(
                piece(common, EntityKind{zendral_model::Line{flat(run[0]), flat(run[1])}}));
            continue;
        }
        zendral_model::LwPolyline p;
        for (Vec2 v : run) p.vertices.push_back(zendral_geom::PolyVertex::make(v));
        out.push_back(piece(common, EntityKind{std::move(p)}));
    }
    for (const std::vector<Vec2>& fill : g.fills) {
        if (fill.size() != 3) continue;
        zendral_model::Solid s;
        s.corners = {flat(fill[0]), flat(fill[1]), flat(fill[2]), flat(fill[2])};
        out.push_back(piece(common, EntityKind{zendral_model::Boxed<zendral_model::Solid>(s)}));
    }
    if (!g.text.empty()) {
        zendral_model::MText m;
        m.contents = g.text;
        m.insert = flat(g.text_pos);
        m.height = g.text_height;
        m.width = 0.0;
        m.rotation = zendral_geom::norm_angle(g.text_rotation);
        m.attach = 5;
        m.style = style.textStyle;
        m.lineSpacing = 1.0;
        m.lineSpacingExact = false;
        out.push_back(
            piece(common, EntityKind{zendral_model::Boxed<zendral_model::MText>(std::move(m))}));
    }
    return out;
}

} // namespace

Entity block_piece(const Entity& inner, const Mat3& placement, const Common& reference) {
    Entity out = inner;
    out.kind.transform(placement);
    if (out.common.layer == "0") out.common.layer = reference.layer;
    if (std::holds_alternative<zendral_model::Color::ByBlock>(out.common.color.value))
        out.common.color = reference.color;
    return out;
}

namespace {

// A tilted polyline's pieces: its arcs stay in its plane, at its elevation;
// its lines, which hold world points, are taken out of the plane into them.
void into_plane(Pieces& pieces, Vec3 normal, double elevation) {
    const zendral_geom::Mat4 to_world = zendral_geom::Mat4::ocs(normal);
    for (Entity& p : pieces) {
        if (auto* a = p.kind.get<zendral_model::Arc>()) a->center.z = elevation;
        if (auto* l = p.kind.get<zendral_model::Line>()) {
            l->a = to_world.apply({l->a.x, l->a.y, elevation});
            l->b = to_world.apply({l->b.x, l->b.y, elevation});
        }
    }
}

} // namespace

bool explodes_in_plane(const Entity& e) {
    const KindId kind = e.kind.id();
    return !(kind == KindId::Insert || kind == KindId::Dimension) ||
           !zendral_model::entity_plane_map(e);
}

std::optional<Pieces> explode_kind(const Drawing& drawing, const Entity& entity) {
    // A tilted reference's block or dimension would have to be taken into
    // space piece by piece; they are not exploded.
    if (!explodes_in_plane(entity)) return std::nullopt;
    const Entity e = as_shown(drawing, entity);
    // Only a block's contents keep extended data: the exploded entity's own
    // are not handed down to its pieces.
    Common common = e.common;
    common.xdata = std::vector<zendral_model::RawTag>{};

    std::optional<Pieces> out;
    switch (e.kind.id()) {
    case KindId::LwPolyline: {
        const auto* p = e.kind.get<zendral_model::LwPolyline>();
        out = segment_pieces(common, zendral_geom::Polyline{p->vertices, p->closed}.segments());
        if (zendral_model::entity_plane_map(e)) into_plane(*out, e.common.extrusion, p->elevation);
        break;
    }
    case KindId::Polyline3d:
        out = polyline3d_pieces(common, *e.kind.get<zendral_model::Polyline3d>());
        break;
    case KindId::Helix:
        out = Pieces{piece(common, EntityKind{zendral_model::Boxed<zendral_geom::Spline>(
                                       e.kind.get<zendral_model::Helix>()->spline3().first)})};
        break;
    case KindId::MText: {
        const auto& m = *e.kind.get<zendral_model::MText>();
        out = mtext_pieces(common, m);
        // A tilted text's lines stay in its plane, at its elevation.
        if (zendral_model::entity_plane_map(e))
            for (Entity& p : *out)
                if (auto* t = p.kind.get<zendral_model::Text>()) t->insert.z = m.insert.z;
        break;
    }
    case KindId::Insert:
        return insert_pieces(drawing, e);
    case KindId::Dimension:
        out = dimension_pieces(drawing, common, *e.kind.get<zendral_model::Dimension>());
        break;
    case KindId::MLine:
        out = mline::explode(common, *e.kind.get<zendral_model::MLine>());
        break;
    case KindId::Region:
        out = segment_pieces(common, e.kind.get<zendral_model::Region>()->segments());
        break;
    case KindId::Tolerance:
        out = tolerance::explode(drawing, e);
        break;
    default:
        return std::nullopt;
    }
    if (out) {
        for (Entity& p : *out) p.common.xdata = std::vector<zendral_model::RawTag>{};
    }
    return out;
}

EngineResult<std::vector<Handle>> explode(Session& session, std::span<const Handle> targets) {
    return all_or_nothing(session, [&]() -> EngineResult<std::vector<Handle>> {
        std::vector<Handle> made;
        for (Handle h : targets) {
            if (curves::is_locked(session, h)) continue;
            if (!session.has_document()) return fail(EngineError::no_document());
            const Drawing& current = *session.docs[session.current].drawing;
            const zendral_model::EntityPtr* e = current.entity(h);
            if (!e) continue;
            // The pieces go to the space the user works in, wherever the
            // entity was.
            const zendral_model::Space space = session.space();
            if (!explodes_in_plane(**e))
                return fail(EngineError::message(
                    UserText("A block reference or dimension in a tilted plane (its extrusion is "
                             "not along the Z axis) cannot be exploded in the XY plane.")));
            std::optional<Pieces> pieces = explode_kind(current, **e);
            if (!pieces) continue;
            // A polyline's vertices are the ends of its pieces: ties to them
            // move there, and a hatch it bounded is bounded by the pieces.
            std::optional<EntityKind> polyline;
            if ((*e)->kind.get<zendral_model::LwPolyline>()) polyline = (*e)->kind;

            auto d = session.doc_mut();
            if (!d) return fail(d.error());
            (*d)->remove_entity(h);
            std::vector<Handle> own;
            for (Entity& p : *pieces) {
                auto added =
                    objectedit::push_entity(session, space, std::move(p.common), std::move(p.kind));
                if (!added) return fail(added.error());
                own.push_back(*added);
            }
            if (polyline) {
                const assoc::Renumbering moved = assoc::renumbering_onto(**d, h, *polyline, own);
                if (auto r = objectedit::renumber(session, {&moved, 1}); !r) return fail(r.error());
            }
            made.insert(made.end(), own.begin(), own.end());
        }
        session.set_selection({});
        return made;
    });
}

EngineResult<JsonValue> run_explode(Session& session, const json& args) {
    const std::vector<Handle> selection = session.selection();
    auto handles = targets(args, selection);
    if (!handles) return fail(handles.error());
    auto made = explode(session, *handles);
    if (!made) return fail(made.error());
    json list = json::array();
    for (Handle h : *made) list.push_back(h.hex());
    return JsonValue(json{{"handles", std::move(list)}});
}

} // namespace zendral_engine::cmd::modify
