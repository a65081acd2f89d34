// Object snap: which characteristic point of the geometry under the cursor
// the cursor moves onto (an endpoint, a midpoint, a centre, an intersection,
// a tangent point from the last point ...), if any.
//
//   auto hit = snap::osnap(drawing, Space::model(), snap::kEndpoint | snap::kMidpoint,
//                          std::nullopt, false, 4.9, 0.1, 0.5);
//   // a line from (0, 0) to (5, 0): Endpoint at (5, 0)
//
// Every function here is a pure function of its arguments: it reads the
// drawing and changes nothing. Nothing reports an error; unusable or
// non-finite input gives no candidate and no hit.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "zendral_model/drawing.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/entity_ops.hpp"
#include "zendral_model/space.hpp"
#include "zendral_engine/snap/snap_hit.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/mat.hpp"
#include "zendral_geom/vec.hpp"

namespace zendral_engine::spatial {
struct SpatialIndex;
}

namespace zendral_engine::snap {

using zendral_model::Prim;
using zendral_geom::Vec2;

// The snap kinds: one bit each of the mode word (the OSMODE value, plus
// kHatches when hatches snap).
inline constexpr std::uint32_t kEndpoint = 0x1;
inline constexpr std::uint32_t kMidpoint = 0x2;
inline constexpr std::uint32_t kCenter = 0x4;
inline constexpr std::uint32_t kNode = 0x8;
inline constexpr std::uint32_t kQuadrant = 0x10;
inline constexpr std::uint32_t kIntersection = 0x20;
inline constexpr std::uint32_t kInsertion = 0x40;
inline constexpr std::uint32_t kPerpendicular = 0x80;
inline constexpr std::uint32_t kTangent = 0x100;
inline constexpr std::uint32_t kNearest = 0x200;
inline constexpr std::uint32_t kGeometricCenter = 0x400;
inline constexpr std::uint32_t kApparentIntersection = 0x800;
inline constexpr std::uint32_t kExtension = 0x1000; // read by tracking only
inline constexpr std::uint32_t kParallel = 0x2000;  // read by tracking only
inline constexpr std::uint32_t kOff = 0x4000;       // a mode word with it finds nothing
inline constexpr std::uint32_t kHatches = 0x10000;  // without it hatches are ignored

// The label of exactly one kind bit among the first fourteen ("Endpoint",
// "Geometric Center" ...); "None" for anything else.
std::string_view kind_name(std::uint32_t kind);

// A candidate point and the kind that offers it.
struct Candidate {
    std::uint32_t kind = 0;
    Vec2 point;
    friend bool operator==(const Candidate&, const Candidate&) = default;
};

using SpatialIndexPtr = std::shared_ptr<const spatial::SpatialIndex>;

// The accumulator of one gathering: the candidate points and the primitives
// handed on to the kinds that need more than one object or the base point.
struct Sink {
    std::vector<Candidate>& points;
    std::vector<Prim>& prims;
    double aperture = 0.0;
    zendral_geom::Bounds2 probe; // cursor ± aperture
    std::uint32_t flags = 0;     // the mode word

    // The points and primitives of one entity, under the transform of the
    // block references that lead to it when there is one. The primitives of
    // a block's entity far from the probe are left out; `whole` keeps them
    // (an entity of the space, placed by its tilted plane).
    void object(const zendral_model::EntityKind& kind,
                const std::optional<zendral_geom::Mat3>& transform, bool whole = false);
    // The lines of a dimension (its block, else its drawn geometry) and, with
    // Node, its definition points. `budget` is the gathering's shared block
    // budget. `plane` places a tilted dimension as its plane is seen from
    // above.
    void dimension(const zendral_model::Drawing& drawing, const zendral_model::Dimension& dim,
                   std::uint32_t& budget, std::span<const std::string> excluded_layers,
                   const std::optional<zendral_geom::Mat3>& plane = std::nullopt);
};

// The finite definition points of a dimension, by its kind.
std::vector<Vec2> dim_def_points(const zendral_model::Dimension& dim);

// Appends (kInsertion, point) for the insertion points of a text, attribute
// definition, multiline text, block reference (then its visible
// attributes), multileader or tolerance; nothing for other kinds. The points
// are placed by `transform` when one is given (a tilted plane's view).
void insertion_points(const zendral_model::EntityKind& kind, std::vector<Candidate>& out,
                      const std::optional<zendral_geom::Mat3>& transform = std::nullopt);

// A primitive carried through the transform of a block reference. Arcs and
// circles stay circular under a similarity and become elliptical otherwise.
Prim xform_prim(const Prim& prim, const zendral_geom::Mat3& m);
zendral_geom::Ellipse xform_ellipse(const zendral_geom::Ellipse& e, const zendral_geom::Mat3& m);

// Whether the primitive's bounds, grown by the aperture, meet the probe box
// (edges count). Construction lines and rays are always near; primitives
// with empty bounds never.
bool prim_near(const Prim& prim, const zendral_geom::Bounds2& probe, double aperture);

// The pieces of a primitive that intersections are sought on: curves other
// than lines and arcs as chains of chords.
std::vector<zendral_geom::Segment> prim_segments(const Prim& prim);

// An arc piece whose start and end angles are less than 1e-15 apart as the
// whole circle (0 to just below 2π); any other segment as it is.
zendral_geom::Segment full_arc_fix(const zendral_geom::Segment& s);

// The nearest point of a segment: the projection clamped to a line piece
// (its start when degenerate), the closest point of an arc piece (a whole
// circle after full_arc_fix).
Vec2 nearest_on_segment(const zendral_geom::Segment& s, Vec2 p);

// Primitives that apparent intersections may extend: line and arc pieces,
// circles, rays and construction lines.
bool extendable(const Prim& prim);

// Whether a segment may cross the probe box; true without a probe and for
// segments whose bounds cannot be measured.
bool segment_may_intersect_probe(const zendral_geom::Segment& seg,
                                 const std::optional<zendral_geom::Bounds2>& probe);

// Calls the visitor with each leaf entity of a block reference (array cells
// and nested references expanded) and the transform that places it. At most
// 16 levels, and a block the walk stands in already is not entered again (a
// cycle of blocks is cut where it repeats); each array cell and each block
// entity visited takes one unit of the shared budget, and the walk stops
// quietly when it is spent. With `near`, only cells whose block box (placed)
// meets it are entered, so that the budget goes to the part of the tree near
// the cursor.
using LeafVisitor = std::function<void(const zendral_model::Entity&, const zendral_geom::Mat3&)>;
void block_leaves(const zendral_model::Drawing& drawing, const zendral_model::Insert& ref,
                  const zendral_geom::Mat3& parent, std::uint32_t depth, std::uint32_t& budget,
                  std::span<const std::string> excluded_layers, const LeafVisitor& visit,
                  const std::optional<zendral_geom::Bounds2>& near = std::nullopt);

// The candidate points and primitives near the cursor; none when the space
// names a layout that does not exist.
std::optional<std::pair<std::vector<Candidate>, std::vector<Prim>>>
gather_in(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
          const SpatialIndexPtr& index, std::uint32_t mode,
          std::span<const std::string> excluded_layers, double x, double y, double aperture);

// One search in one space: none when the space has no store, else the hit
// (if any) and the gathered primitives. Hits outside the clip box, when one
// is given, do not count.
std::optional<std::pair<std::optional<SnapHit>, std::vector<Prim>>>
osnap_in_with_prims(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                    const SpatialIndexPtr& index, std::uint32_t mode, std::optional<Vec2> base,
                    double x, double y, double aperture, bool allow_deferred,
                    std::span<const std::string> excluded_layers,
                    const std::optional<zendral_geom::Bounds2>& clip);

// The hit in the given space and the primitives gathered there (for object
// snap tracking).
std::pair<std::optional<SnapHit>, std::optional<std::vector<Prim>>>
osnap_with_neighborhood(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                        const SpatialIndexPtr& index, std::uint32_t mode, std::optional<Vec2> base,
                        double x, double y, double aperture, bool allow_deferred);

// The winning snap point near the cursor (x, y) within `aperture` drawing
// units, for the kinds of the mode word; `base` is the rubber-band base of
// the running prompt, `allow_deferred` whether the prompt accepts deferred
// tangent and perpendicular points.
std::optional<SnapHit> osnap(const zendral_model::Drawing& drawing, const zendral_model::Space& space,
                             std::uint32_t mode, std::optional<Vec2> base, bool allow_deferred,
                             double x, double y, double aperture);

// The drawn lines of a dimension that has no block, as point lists in drawing
// coordinates. By default they are the strokes of the renderer's layout of
// the dimension (`dimension_lines`), so a dimension snaps where it is drawn;
// a test may hand in another computation, and null puts the renderer's back.
using DimensionLines = std::vector<std::vector<Vec2>> (*)(const zendral_model::Drawing&,
                                                          const zendral_model::Dimension&);
void set_dimension_lines(DimensionLines fn);

// The strokes of the renderer's layout of a dimension (dimension and
// extension lines, arcs, arrowhead outlines, ticks, leaders, marks), in the
// order the renderer draws them; text and arrowhead fills are left out.
std::vector<std::vector<Vec2>> dimension_lines(const zendral_model::Drawing& drawing,
                                               const zendral_model::Dimension& dimension);

// --- Deferred tangent and perpendicular points ---

// A point argument of a command: a plain point or a deferred snap.
using PointArg = std::variant<Vec2, DeferredSnap>;
using EndPair = std::pair<Vec2, Vec2>;

// The two ends of the line that satisfies both arguments, the first end
// belonging to the first argument; none when no line does.
std::optional<EndPair> resolve_deferred(const PointArg& first, const PointArg& second);

// The candidate lines for two deferred snaps (end on a's curve, end on b's),
// in a fixed order; none when the combination is not handled in this order.
std::optional<std::vector<EndPair>> deferred_pairs(const DeferredSnap& a, const DeferredSnap& b);

// The pair whose ends lie nearest the pick points (the sum of both distances
// when the second pick is given); the earlier pair on a tie. Pairs with a
// non-finite coordinate or ends within 1e-9 take no part.
std::optional<EndPair> pick_best(std::span<const EndPair> pairs, Vec2 pick_a,
                                 std::optional<Vec2> pick_b);

} // namespace zendral_engine::snap
