// Clipping paper-space viewports: the "vpclip" command and the boundary
// routines the viewport commands share. A viewport names its boundary (a
// closed polyline, circle, full ellipse or closed spline of the same layout);
// the boundary holds no reference back, and one boundary never clips two
// viewports.
//
//   run_vpclip(session, {{"handle", "2A"}, {"object", "3F"}});
//   // {"viewport": "2A", "clip": "3F"}: the viewport now fits the circle 3F
//   run_vpclip(session, {{"handle", "2A"}, {"delete", true}});
//   // {"viewport": "2A", "clip": null}: the link and the circle are gone
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/interactive.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity/viewport.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_model/space.hpp"

namespace zendral_model {
struct Drawing;
}

namespace zendral_engine::cmd::layout::viewports {

// The most points (and bulges) a polygon argument may hold.
inline constexpr std::size_t kMostPolygonPoints = 10000;

// Runner of "vpclip": clips the chosen viewport by an object or a polygon,
// or removes its clip, and gives {"viewport", "clip"}.
EngineResult<JsonValue> run_vpclip(Session& session, const nlohmann::json& args);

// Starter of typed VPCLIP.
EngineResult<std::unique_ptr<Interactive>> start_vpclip(const Session& session);

// The bounds a viewport clipped by the entity `handle` of `space` gets, or the
// reason that entity cannot clip one (named under `command`).
EngineResult<zendral_geom::Bounds2> check_boundary(std::string_view command,
                                                   const zendral_model::Drawing& drawing,
                                                   const zendral_model::Space& space,
                                                   zendral_model::Handle handle);

// The polygon of "points" and "bulges", cleaned of repeated and closing
// points; at least three vertices, widths 0.
EngineResult<std::vector<zendral_geom::PolyVertex>> vertices_param(std::string_view command,
                                                                   const nlohmann::json& args);

// The bounds of the entity's clip polygon; none when it cannot clip.
std::optional<zendral_geom::Bounds2> boundary_bounds(const zendral_model::EntityKind& kind);

// Adds the closed polyline of `vertices` to `space` of the current drawing
// with the current entity properties; gives its handle.
EngineResult<zendral_model::Handle> add_boundary(Session& session,
                                                 const zendral_model::Space& space,
                                                 std::span<const zendral_geom::PolyVertex> vertices);

// Adds a new viewport fitted to and clipped by `boundary` (checked under
// "mview"); gives the viewport's handle.
EngineResult<zendral_model::Handle> add_clipped(Session& session, const zendral_model::Space& space,
                                                zendral_model::Handle boundary);

// {"points": [[x, y], ...], "bulges": [b, ...]}, one entry per vertex.
nlohmann::json points_json(std::span<const zendral_geom::PolyVertex> vertices);

// The topmost usable viewport of the current layout holding the sheet point.
std::optional<zendral_model::Handle> viewport_at(const Session& session, zendral_geom::Vec2 point);

// Applies `change` to each of the viewports of the current drawing (other
// kinds are left alone); a document error becomes the command's error.
EngineResult<void> set_viewports(Session& session, std::span<const zendral_model::Handle> handles,
                                 const std::function<void(zendral_model::Viewport&)>& change);

} // namespace zendral_engine::cmd::layout::viewports
