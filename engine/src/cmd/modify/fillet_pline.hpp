// Fillets and chamfers that involve a lightweight polyline: two straight
// segments of one polyline, an end segment of an open polyline with a line,
// and every corner of one polyline at once (the Polyline option).
//
//   // a polyline (0,0)-(10,0)-(10,10), picked on both segments, radius 2:
//   same_polyline(s, h, pl, std::nullopt, true, {5, 0}, {10, 5}, 2.0);
//   // → (0,0)-(8,0) bulge tan(π/8) -(10,2)-(10,10)
//   objectedit::fillet_polyline(s, h, 1.0);   // → the number of corners rounded
//
// "First" is always what the user picked first: a chamfer's first distance
// (or its length) is cut off the first picked segment or object.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "cmd/modify/fillet.hpp"
#include "zendral_engine/fwd.hpp"
#include "zendral_engine/session/error.hpp"
#include "zendral_geom/curve.hpp"
#include "zendral_geom/vec.hpp"
#include "zendral_model/entity.hpp"
#include "zendral_model/handle.hpp"

namespace zendral_engine::cmd::objectedit::fillet_pline {

// One side of a corner: the unit direction from the corner point along the
// piece towards its kept end (zero for a piece 1e-9 long or shorter) and the
// length available along it.
struct Piece {
    zendral_geom::Vec2 dir;
    double length = 0.0;
};

// A corner cut: the cut point on the first piece, the cut point on the second
// and the bulge of the segment that joins them (0 for a chamfer).
struct Corner {
    zendral_geom::Vec2 first;
    zendral_geom::Vec2 second;
    double bulge = 0.0;
};

// A stand-alone segment: two points and the bulge between them.
struct Loose {
    zendral_geom::Vec2 from;
    zendral_geom::Vec2 to;
    double bulge = 0.0;
};

// The polyline side of a polyline-and-line corner.
struct PolylinePart {
    zendral_model::LwPolyline geometry;
    zendral_model::Handle handle;
    zendral_geom::Vec2 pick;
};

// The line side of a polyline-and-line corner.
struct LinePart {
    zendral_geom::Vec2 start;
    zendral_geom::Vec2 end;
    zendral_model::Handle handle;
    zendral_geom::Vec2 pick;
};

// Where the corner at `at` between the two pieces is cut: a fillet of
// `radius` (a sharp corner for a radius of 1e-12 or less) without `cut`, else
// the chamfer. Fails when a piece has no length, the pieces run straight on or
// fold back (fillet), a length and angle cannot close the corner, or a cut
// point would lie past a piece's kept end.
EngineResult<Corner> corner(Piece first, Piece second,
                            const std::optional<modify::ChamferCut>& cut, zendral_geom::Vec2 at,
                            double radius);

// The index of the segment nearest to the point (ties to the lower index);
// none for no segments.
std::optional<std::size_t> picked_segment(std::span<const zendral_geom::Segment> segments,
                                          zendral_geom::Vec2 point);

// Appends the vertex, except that a last vertex within 1e-12 of its point
// only takes its bulge.
void push_point(std::vector<zendral_geom::PolyVertex>& vertices, zendral_geom::PolyVertex vertex);

// Adds the segment as a line or arc with the properties of the entity
// `source`, in that entity's space (the current space when it is not found).
// None when the segment is straight and its points lie within 1e-12.
EngineResult<std::optional<zendral_model::Handle>> add_loose(Session& session,
                                                             zendral_model::Handle source,
                                                             const Loose& segment);

// The corner between the segments of the polyline picked at p1 and p2, which
// must be adjacent or have one segment between them. With `trim` the polyline
// changes in place and its handle is returned; without it only the new arc or
// line is added.
EngineResult<std::optional<zendral_model::Handle>>
same_polyline(Session& session, zendral_model::Handle handle,
              const zendral_model::LwPolyline& polyline,
              const std::optional<modify::ChamferCut>& cut, bool trim, zendral_geom::Vec2 p1,
              zendral_geom::Vec2 p2, double radius);

// The corner between an end segment of an open polyline and a line. With
// `trim` the line's kept part becomes the polyline's new end segment, the line
// entity goes away and the polyline's handle is returned; without it only the
// new arc or line is added. All or nothing.
EngineResult<std::optional<zendral_model::Handle>>
polyline_and_line(Session& session, const PolylinePart& polyline, const LinePart& line,
                  bool polyline_first, const std::optional<modify::ChamferCut>& cut,
                  double radius, bool trim);

} // namespace zendral_engine::cmd::objectedit::fillet_pline

namespace zendral_engine::cmd::objectedit {

// Rounds every corner between two straight segments of the polyline with the
// radius; corners whose fillets would overlap stay sharp. Returns the number
// of corners rounded.
EngineResult<std::size_t> fillet_polyline(Session& session, zendral_model::Handle handle,
                                          double radius);

} // namespace zendral_engine::cmd::objectedit

namespace zendral_engine::cmd::modify {

// Bevels every corner between two straight segments of the polyline; corners
// whose cuts would overlap, or that a length and angle cannot close, stay
// sharp. Returns the number of corners cut.
EngineResult<std::size_t> chamfer_polyline(Session& session, zendral_model::Handle handle,
                                           const ChamferCut& cut);

} // namespace zendral_engine::cmd::modify
