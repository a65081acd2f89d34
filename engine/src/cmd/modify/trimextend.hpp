// TRIM and EXTEND: cutting an object back at cutting edges, lengthening it to
// boundary edges, the JSON runners, and the fence and crossing-window forms
// that work on several objects at once.
//
//   // A line crossed at x = 5, picked right of the cut: the part from 5 on goes.
//   auto pieces = trimextend::trim(session, line, EdgeSet{}, {8, 0});
//   // Through the command table: {"handles": ["101"]}
//   session.execute("trim", {{"handle", "2A"}, {"pick", {8, 0}}});
//
// Pieces that a trim leaves are new entities with new handles, copies of the
// source's common properties, added to the space that held the source. An
// extension keeps the entity's handle and changes only its geometry.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"
#include "zendral_engine/command_table.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_model {
struct Prim;
}

namespace zendral_engine::cmd::trimextend {

// How far infinite and extended edges, and the search ray of an extension,
// reach.
inline constexpr double kRunOut = 1e8;

// The cutting or boundary edges.
struct EdgeSet {
    // Absent: every visible entity of the space is an edge. Present: only
    // these, so an empty list means no edges at all.
    std::optional<std::vector<zendral_model::Handle>> handles;
    // Edges count as extended: lines run out both ways, arcs become their
    // circles, open polylines run out at their straight ends.
    bool extend = false;

    friend bool operator==(const EdgeSet&, const EdgeSet&) = default;
};

// --- Geometry of one object ---

// A circle as a counter-clockwise arc piece from 0 to just below 2π.
zendral_geom::Segment full_circle(zendral_geom::Vec2 center, double radius);

// The pieces a drawing primitive contributes as an edge: path pieces as they
// are, circles whole, ellipses and splines as chords, rays and construction
// lines as long lines through their base point both ways, filled outlines as
// closed chains; points give nothing.
std::vector<zendral_geom::Segment> prim_to_segments(const zendral_model::Prim& prim);

// The edge pieces of every visible entity of the space that holds `object`
// (the current space when no space holds it), in draw order, `object` itself
// left out. Fails without a drawing or when that space does not exist.
EngineResult<std::vector<zendral_geom::Segment>>
edge_segments(const Session& session, const EdgeSet& edges, zendral_model::Handle object);

// The open polylines left of a polyline cut at the edges, the stretch around
// the pick taken out. Fails with "Object does not intersect a cutting edge."
// when no edge cuts it.
EngineResult<std::vector<zendral_model::EntityKind>>
trim_polyline(const zendral_model::LwPolyline& polyline, std::span<const zendral_geom::Segment> edges,
              zendral_geom::Vec2 pick);

// The pieces of kinds other than lines, circles, arcs and polylines: ellipses
// and splines (see curve_edits.hpp); every other kind cannot be trimmed.
EngineResult<std::vector<zendral_model::EntityKind>>
trim_other(const zendral_model::EntityKind& kind, std::span<const zendral_geom::Segment> edges,
           zendral_geom::Vec2 pick);

// The extension of kinds other than lines, arcs and open polylines of two or
// more vertices: elliptical arcs and open splines; every other kind cannot be
// extended.
EngineResult<zendral_model::EntityKind> extend_other(const zendral_model::EntityKind& kind,
                                                   std::span<const zendral_geom::Segment> edges,
                                                   zendral_geom::Vec2 pick);

// Removes the piece of the object between the two cuts nearest the pick and
// adds what is left as new entities; returns their handles in order (empty
// when nothing is left).
EngineResult<std::vector<zendral_model::Handle>> trim(Session& session, zendral_model::Handle object,
                                                    const EdgeSet& edges, zendral_geom::Vec2 pick);

// Lengthens the end of the object nearest the pick to the nearest edge ahead.
EngineResult<void> extend(Session& session, zendral_model::Handle object, const EdgeSet& edges,
                          zendral_geom::Vec2 pick);

// --- The command layer ---

// Objects with the points at which each is worked on, in order.
using PickList = std::vector<std::pair<zendral_model::Handle, std::vector<zendral_geom::Vec2>>>;

// The hit tolerance of a fence or window: half a thousandth of the width plus
// height of the box around its points (finite points only; 1e-9 at least).
double hit_tolerance(std::span<const zendral_geom::Vec2> points);

// One object at one point: the handles that now stand for it. A failed quick
// trim of an object that no cutting edge crosses erases the object instead.
EngineResult<std::vector<zendral_model::Handle>> apply(Session& session, zendral_model::Handle object,
                                                     bool extending, const EdgeSet& edges,
                                                     bool quick, zendral_geom::Vec2 pick);

// Every object the fence crosses, at every crossing (extensions once per
// object); the number of operations that succeeded.
EngineResult<std::size_t> fence(Session& session, std::span<const zendral_geom::Vec2> points,
                                bool extending, const EdgeSet& edges, bool quick);

// Every object inside or across the window, once, at its point nearest the
// first corner; the number of operations that succeeded.
EngineResult<std::size_t> crossing(Session& session, bool extending, const EdgeSet& edges,
                                   bool quick, zendral_geom::Vec2 first, zendral_geom::Vec2 second);

// Works through a pick list, following the pieces each trim leaves. Fails with
// the last failure when nothing succeeded, or "No objects found." when no
// point reached an object.
EngineResult<std::size_t> run_picks(Session& session, const PickList& picks, bool extending,
                                    const EdgeSet& edges, bool quick, double tolerance);

// The JSON runners of the two rows, and the runner they share.
EngineResult<JsonValue> run_trim(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run_extend(Session& session, const nlohmann::json& args);
EngineResult<JsonValue> run(Session& session, const nlohmann::json& args, bool extending);

// The interactive machines of the two rows.
EngineResult<std::unique_ptr<Interactive>> start_trim(const Session& session);
EngineResult<std::unique_ptr<Interactive>> start_extend(const Session& session);

} // namespace zendral_engine::cmd::trimextend
