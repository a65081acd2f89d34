// The "vpclip" runner: gives a paper-space viewport a clip boundary (an
// existing closed object or a new polyline through given points), replaces
// it, or removes it. Clipping fits the viewport's rectangle to the boundary
// while every model point keeps its place on the sheet.
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "../all_or_nothing.hpp"
#include "cmd/layout/layout_lookup.hpp"
#include "cmd/layout/vp_clip.hpp"
#include "cmd/layout/vp_place.hpp"
#include "zendral_engine/input/args.hpp"
#include "zendral_engine/session/session.hpp"
#include "zendral_model/drawing.hpp"
#include "zendral_model/entity/basic.hpp"

namespace zendral_engine::cmd::layout::viewports {

namespace {

using json = nlohmann::json;
using zendral_base::fail;
using zendral_geom::Bounds2;
using zendral_geom::Vec2;
using zendral_model::Drawing;
using zendral_model::Handle;
using zendral_model::Space;
using zendral_model::Viewport;

constexpr std::string_view kVpclipCmd = "vpclip";

// Removes the boundary a viewport of `sheet` was clipped by. A link read from
// a file may name anything; only an ordinary object of the same sheet is a
// boundary that goes with the clip, never a viewport or an object elsewhere.
void vpclip_drop_boundary(Drawing& drawing, const Space& sheet, Handle boundary) {
    const auto* store = drawing.space(sheet);
    const zendral_model::EntityPtr* e = store != nullptr ? store->get(boundary) : nullptr;
    if (e == nullptr || (*e)->kind.get<Viewport>() != nullptr) return;
    drawing.remove_entity(boundary);
}

json vpclip_result(Handle viewport, std::optional<Handle> clip) {
    return json{{"clip", clip ? json(clip->hex()) : json(nullptr)}, {"viewport", viewport.hex()}};
}

// The viewport the command works on: the first of the target layout among the
// given handles or the selection, else the active viewport unless a `handle`
// was named.
EngineResult<Handle> vpclip_target(const Session& session, const json& args, const Space& sheet) {
    auto state = session.state();
    if (!state) return fail(state.error());
    auto given = targets(args, (*state)->selection);
    if (!given) return fail(given.error());
    const std::vector<Handle> kept = viewports_in(*(*state)->drawing, sheet, *given);
    if (!kept.empty()) return kept.front();
    if (member(args, "handle") == nullptr) {
        // The active viewport lies on the current tab; with `layout` naming
        // another sheet it is no target there, or it would be fitted to (and
        // linked with) an object of a different sheet.
        if (auto active = (*state)->active_viewport_data(); active && active->second.id != 1) {
            const Handle one[] = {active->first};
            if (!viewports_in(*(*state)->drawing, sheet, one).empty()) return active->first;
        }
    }
    return fail(bad(kVpclipCmd, "no viewport given (pass `handle` or select a viewport)"));
}

// The viewport fitted to the boundary's bounds at an unchanged scale: the
// model shown at each sheet point stays the same.
Viewport vpclip_fitted(Viewport vp, const Bounds2& bounds, Handle boundary) {
    const double k = vp.viewHeight / std::max(vp.height, 1e-12); // model units per paper unit
    const Vec2 c = bounds.center();
    double w = 0.0, h = 0.0;
    if (bounds.is_valid()) {
        w = bounds.max.x - bounds.min.x;
        h = bounds.max.y - bounds.min.y;
    }
    const Vec2 vc = vp.viewCenter + (c - Vec2{vp.center.x, vp.center.y}) * k;
    const double vh = h * k;
    if (std::isfinite(vh) && vh > 0.0 && vc.is_finite()) {
        vp.viewCenter = vc;
        vp.viewHeight = vh;
    }
    vp.center = {c.x, c.y, vp.center.z};
    vp.width = w;
    vp.height = h;
    vp.clip = boundary;
    return vp;
}

EngineResult<JsonValue> vpclip_run(Session& session, const json& args) {
    auto layout = target_layout(session, kVpclipCmd, args);
    if (!layout) return fail(layout.error());
    if (!session.has_document()) return fail(EngineError::no_document());
    const Space sheet = Space::paper(*layout);

    auto target = vpclip_target(session, args, sheet);
    if (!target) return fail(target.error());
    const Handle vh = *target;

    auto state = session.state();
    if (!state) return fail(state.error());
    const zendral_model::EntityPtr* entity = (*state)->drawing->entity(vh);
    const Viewport* found = entity != nullptr ? (*entity)->kind.get<Viewport>() : nullptr;
    if (found == nullptr) return fail(bad(kVpclipCmd, "not a viewport"));
    const Viewport before = *found;
    // A link to the viewport itself is no clip, and that entity is never
    // deleted as an old boundary.
    const std::optional<Handle> old = before.clip;
    const bool clipped = old && *old != vh;

    if (const json* del = member(args, "delete");
        del != nullptr && del->is_boolean() && del->get<bool>()) {
        if (!clipped) return fail(bad(kVpclipCmd, "the viewport is not clipped"));
        const Handle one[] = {vh};
        auto cleared = set_viewports(session, one, [](Viewport& vp) { vp.clip.reset(); });
        if (!cleared) return fail(cleared.error());
        auto doc = session.doc_mut();
        if (!doc) return fail(doc.error());
        vpclip_drop_boundary(**doc, sheet, *old); // a boundary already gone is no error
        return JsonValue(vpclip_result(vh, std::nullopt));
    }

    Handle boundary;
    if (const json* object = member(args, "object")) {
        const auto picked = handle_value(*object);
        if (!picked) return fail(bad(kVpclipCmd, "`object` must be an object handle"));
        auto checked = check_boundary(kVpclipCmd, *(*state)->drawing, sheet, *picked);
        if (!checked) return fail(checked.error());
        boundary = *picked;
    } else if (member(args, "points") != nullptr) {
        auto vertices = vertices_param(kVpclipCmd, args);
        if (!vertices) return fail(vertices.error());
        zendral_model::LwPolyline outline;
        outline.vertices = *vertices;
        outline.closed = true;
        if (!boundary_bounds(zendral_model::EntityKind{std::move(outline)}))
            return fail(bad(kVpclipCmd, "the polygon has no area"));
        auto added = add_boundary(session, sheet, *vertices);
        if (!added) return fail(added.error());
        boundary = *added;
    } else {
        return fail(bad(kVpclipCmd, "pass `object`, `points` or `delete`"));
    }

    auto now = session.state();
    if (!now) return fail(now.error());
    auto bounds = check_boundary(kVpclipCmd, *(*now)->drawing, sheet, boundary);
    if (!bounds) return fail(bounds.error());

    const Viewport fitted = vpclip_fitted(before, *bounds, boundary);
    auto doc = session.doc_mut();
    if (!doc) return fail(doc.error());
    auto written = (*doc)->modify_entity(
        vh, [&fitted](zendral_model::Entity& e) { e.kind = zendral_model::EntityKind{fitted}; });
    if (!written) return fail(EngineError(written.error()));
    if (clipped && *old != boundary) vpclip_drop_boundary(**doc, sheet, *old);
    return JsonValue(vpclip_result(vh, boundary));
}

} // namespace

EngineResult<JsonValue> run_vpclip(Session& session, const json& args) {
    // A polygon whose polyline was added but then refused must not stay
    // behind, whoever calls: the typed machine runs this directly.
    return all_or_nothing(session, [&] { return vpclip_run(session, args); });
}

} // namespace zendral_engine::cmd::layout::viewports
