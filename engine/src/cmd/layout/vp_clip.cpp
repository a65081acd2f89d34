// The clip-boundary routines the viewport commands share: which entity may
// clip a viewport and the rectangle it gives, the polygon of a "points"
// argument, the boundary polyline, a new clipped viewport, and the viewport
// under a sheet point.
#include "cmd/layout/vp_clip.hpp"

#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/vp_place.hpp"
#include "cmd/layout/vp_props.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"
#include "zendral_model/extents.hpp"
#include "zendral_render/clip.hpp"

namespace zendral_engine::cmd::layout::viewports {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::PolyVertex;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Viewport;

// Points closer than this are one point of a polygon.
constexpr double kVpcSamePoint = 1e-12;
// A clipped viewport may not be wider or taller than this.
constexpr double kVpcLargestSide = 10'000'000.0;
constexpr double kVpcLargestBulge = 1'000'000.0;

bool vpc_finite_box(const Bounds2& b) {
    return std::isfinite(b.min.x) && std::isfinite(b.min.y) && std::isfinite(b.max.x) &&
           std::isfinite(b.max.y);
}

} // namespace

EngineResult<Bounds2> check_boundary(std::string_view command, const Drawing& drawing,
                                     const zendral_model::Space& space, Handle handle) {
    const auto* store = drawing.space(space);
    const zendral_model::EntityPtr* found = store != nullptr ? store->get(handle) : nullptr;
    if (found == nullptr)
        return fail(bad(command, "object " + handle.hex() + " is not in this layout"));
    const zendral_model::Entity& entity = **found;
    if (entity.kind.get<Viewport>() != nullptr)
        return fail(bad(command, "a viewport can't be a clip boundary"));
    // One boundary never clips two viewports; the viewport about to be
    // clipped counts too, so clipping again by the same object is refused.
    for (const auto& other : *store) {
        const Viewport* vp = other->kind.get<Viewport>();
        if (vp != nullptr && vp->clip == handle)
            return fail(bad(command, "the object already clips a viewport"));
    }
    const auto polygon = zendral_render::clip::boundary_polygon(entity.kind);
    if (!polygon)
        return fail(
            bad(command, "the object must be a closed polyline, circle, ellipse or spline"));

    // The polygon of a circle lies inside the circle; the entity's own box
    // makes the viewport cover the whole curve.
    Bounds2 bounds = Bounds2::from_points(*polygon);
    const Bounds2 own = zendral_model::extents::entity_bounds(drawing, entity, 0);
    if (own.is_valid() && vpc_finite_box(own)) bounds.merge(own);

    if (bounds.is_valid() &&
        (bounds.width() > kVpcLargestSide || bounds.height() > kVpcLargestSide))
        return fail(bad(command, "the viewport is too large"));
    return bounds;
}

EngineResult<std::vector<PolyVertex>> vertices_param(std::string_view command, const json& args) {
    const json* points = member(args, "points");
    if (points == nullptr)
        return fail(bad(command, "`points` ([[x, y], \xE2\x80\xA6], at least three) is required"));
    if (points->is_array() && points->size() > kMostPolygonPoints)
        return fail(bad(command, "at most " + std::to_string(kMostPolygonPoints) + " points"));
    const std::string not_points = "`points` must be [[x, y], \xE2\x80\xA6]";
    if (!points->is_array()) return fail(bad(command, not_points));
    std::vector<Vec2> given;
    given.reserve(points->size());
    for (const json& item : *points) {
        const auto p = point_value(item);
        if (!p) return fail(bad(command, not_points));
        given.push_back(*p);
    }

    std::vector<double> bulges;
    if (const json* b = member(args, "bulges"); b != nullptr && !b->is_null()) {
        if (!b->is_array()) return fail(bad(command, "`bulges` must be an array of numbers"));
        for (const json& item : *b) {
            // Bulges past the most points could never be used; they are not read.
            if (bulges.size() == kMostPolygonPoints) break;
            const double v =
                item.is_number() ? item.get<double>() : std::numeric_limits<double>::quiet_NaN();
            if (!std::isfinite(v) || std::abs(v) > kVpcLargestBulge)
                return fail(bad(command, "`bulges` must be finite numbers"));
            bulges.push_back(v);
        }
    }

    std::vector<PolyVertex> out;
    for (std::size_t i = 0; i < given.size(); ++i) {
        // A repeated point adds nothing, and its bulge goes with it.
        if (!out.empty() && out.back().p.dist(given[i]) <= kVpcSamePoint) continue;
        PolyVertex v = PolyVertex::make(given[i]);
        if (i < bulges.size()) v.bulge = bulges[i];
        out.push_back(v);
    }
    if (out.size() > 1 && out.back().p.dist(out.front().p) <= kVpcSamePoint) out.pop_back();
    if (out.size() < 3)
        return fail(bad(command, "a polygonal viewport needs at least three distinct points"));
    return out;
}

std::optional<Bounds2> boundary_bounds(const zendral_model::EntityKind& kind) {
    const auto polygon = zendral_render::clip::boundary_polygon(kind);
    if (!polygon) return std::nullopt;
    return Bounds2::from_points(*polygon);
}

EngineResult<Handle> add_boundary(Session& session, const zendral_model::Space& space,
                                  std::span<const PolyVertex> vertices) {
    if (!session.has_document()) return fail(EngineError::no_document());
    zendral_model::LwPolyline pl;
    pl.vertices.assign(vertices.begin(), vertices.end());
    pl.closed = true;
    pl.plinegen = false;
    pl.elevation = 0.0;
    pl.const_width = 0.0;
    zendral_model::Common common = session.current_common();
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    auto added = (*doc)->add(space, std::move(common), zendral_model::EntityKind{std::move(pl)});
    if (!added) return fail(EngineError(added.error()));
    return *added;
}

EngineResult<Handle> add_clipped(Session& session, const zendral_model::Space& space,
                                 Handle boundary) {
    auto state = session.state();
    if (!state) return fail(state.error());
    auto bounds = check_boundary("mview", *(*state)->drawing, space, boundary);
    if (!bounds) return fail(bounds.error());
    zendral_model::Common common = session.current_common();
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    Drawing& d = **doc;
    Viewport vp = new_viewport(d, *bounds, next_viewport_id(d));
    vp.clip = boundary;
    auto added = d.add(space, std::move(common), zendral_model::EntityKind{std::move(vp)});
    if (!added) return fail(EngineError(added.error()));
    return *added;
}

json points_json(std::span<const PolyVertex> vertices) {
    json points = json::array();
    json bulges = json::array();
    for (const PolyVertex& v : vertices) {
        points.push_back(json::array({v.p.x, v.p.y}));
        bulges.push_back(v.bulge);
    }
    return json{{"points", std::move(points)}, {"bulges", std::move(bulges)}};
}

std::optional<Handle> viewport_at(const Session& session, Vec2 point) {
    auto state = session.state();
    if (!state) return std::nullopt;
    auto usable = layout_viewports(session);
    if (!usable) return std::nullopt;
    // Drawn last is on top.
    for (auto it = usable->rbegin(); it != usable->rend(); ++it)
        if (contains(*(*state)->drawing, it->first, it->second, point)) return it->first;
    return std::nullopt;
}

EngineResult<void> set_viewports(Session& session, std::span<const Handle> handles,
                                 const std::function<void(Viewport&)>& change) {
    // Several viewports change together or not at all.
    return all_or_nothing(session, [&]() -> EngineResult<void> {
        for (Handle h : handles) {
            auto state = session.state();
            if (!state) return fail(state.error());
            const zendral_model::EntityPtr* e = (*state)->drawing->entity(h);
            // Another kind is left as it is, without a private copy that would
            // count as a change of the drawing.
            if (e != nullptr && (*e)->kind.get<Viewport>() == nullptr) continue;
            auto doc = session.doc_mut();
            if (!doc) return fail(doc.error());
            auto written = (*doc)->modify_entity(h, [&change](zendral_model::Entity& entity) {
                if (auto* vp = entity.kind.get<Viewport>()) change(*vp);
            });
            if (!written) return fail(EngineError(written.error()));
        }
        return {};
    });
}

} // namespace zendral_engine::cmd::layout::viewports
