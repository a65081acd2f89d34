// Constraint inference: proposes the geometric constraints that already hold
// (within a tolerance) among a set of objects, without changing anything.
//
//   Geo g = collect(drawing, handles);          // points, lines, circles
//   auto proposals = infer(drawing, handles, {{}, 0.05, 1.0});
//   auto after_cmd = infer_placed(drawing, placed, neighbours, {{}, 1e-9, 1e-7});
//
// Proposals carry id 0 and no name or expression; whoever adds them gives the
// ids and refuses those that would over-constrain the geometry. Every input
// is bounded (200 objects, 1000 entries per list, 4096 polyline vertices,
// 2000 proposals), since the pair passes are quadratic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "zendral_geom/vec.hpp"
#include "zendral_model/constraint.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_model {
struct Drawing;
} // namespace zendral_model

namespace zendral_constraints::inference {

using zendral_geom::Vec2;
using zendral_model::Constraint;
using zendral_model::GeomRef;
using zendral_model::Handle;

inline constexpr std::size_t MAX_OBJECTS = 200;
inline constexpr std::size_t MAX_ENTRIES = 1000;
inline constexpr std::size_t MAX_VERTICES = 4096;
inline constexpr std::size_t MAX_PROPOSALS = 2000;

struct InferOptions {
    // Kind names that may be proposed, compared ignoring ASCII case; empty
    // allows every kind.
    std::vector<std::string> types;
    double tolerance = 0.05;      // drawing units
    double angle_tolerance = 1.0; // degrees
};

struct GeoPoint {
    GeomRef ref;
    Vec2 at;
};
struct GeoLine {
    GeomRef ref;
    Vec2 start;
    Vec2 end;
};
struct GeoCircle {
    GeomRef ref;
    Vec2 centre;
    double radius = 0.0;
};

// The inference geometry of some objects: end points and point objects,
// straight lines and straight polyline segments, circles and arcs' circles.
struct Geo {
    std::vector<GeoPoint> points;
    std::vector<GeoLine> lines;
    std::vector<GeoCircle> circles;
};

// Looks at the first 200 handles (missing and repeated ones are skipped but
// count); non-finite geometry gives nothing. Each list keeps at most 1000.
Geo collect(const zendral_model::Drawing& drawing, const std::vector<Handle>& handles);

// The constraints that hold among the objects, pass by pass: coincident
// points, concentric and tangent circles, tangent lines, horizontal and
// vertical lines, collinear and perpendicular pairs, parallel pairs, equal
// lines, equal circles. At most 2000.
std::vector<Constraint> infer(const zendral_model::Drawing& drawing,
                              const std::vector<Handle>& handles, const InferOptions& options);

// The constraints tying newly placed objects to each other and to their
// neighbours: end-point coincidences, parallel, perpendicular, horizontal,
// vertical and tangent relations, points lying on other objects, and lines
// meeting at right-angled T-junctions. Ordered so that the coincidences of
// end points, midpoints and centres come first and points on objects last.
std::vector<Constraint> infer_placed(const zendral_model::Drawing& drawing,
                                     const std::vector<Handle>& placed,
                                     const std::vector<Handle>& neighbours,
                                     const InferOptions& options);

// Offers every proposal of `infer` in turn to `add` (nothing held); those
// refused as redundant, conflicting or invalid are skipped silently. The
// drawing keeps the accepted constraints and the geometry solved after each.
// Gives the ids added, in order.
std::vector<std::uint32_t> autoconstrain(zendral_model::Drawing& drawing,
                                         const std::vector<Handle>& handles,
                                         const InferOptions& options);

} // namespace zendral_constraints::inference
