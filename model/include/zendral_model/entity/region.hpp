// Regions: closed loops with an outer flag.
#pragma once

#include <vector>

#include "zendral_model/entity/hatch.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_model {

struct RegionProps;

// Outer boundaries and holes, each loop a closed bulge polyline. Area and mass
// properties trust each loop's `outer` flag, not its direction.
struct Region {
    std::vector<HatchLoop> loops;

    // The loops as closed polylines, in loop order.
    std::vector<zendral_geom::Polyline> polylines() const;
    // One point list per loop at the chordal tolerance.
    std::vector<std::vector<Vec2>> tessellate(double tolerance) const;
    // The union of the loops' bounds; empty without loops.
    zendral_geom::Bounds2 bounds() const;
    // The pieces of every loop, closing pieces included, loop after loop.
    std::vector<zendral_geom::Segment> segments() const;
    // Outer loops add their area, holes subtract theirs (bulge arcs included).
    double area() const;
    // The length of all loops, holes included.
    double perimeter() const;
    // Sets `outer` from the geometry: a loop inside an even number of other
    // loops is an outer boundary, inside an odd number a hole.
    void renest();
    // Area, centroid and moments of inertia.
    RegionProps props() const;

    friend bool operator==(const Region&, const Region&) = default;
};

struct RegionProps {
    zendral_geom::Bounds2 bounds;
    Vec2 centroid;
    double area = 0.0;
    double perimeter = 0.0;
    Vec2 moments;
    double product = 0.0;
    Vec2 centroidal_moments;
    double centroidal_product = 0.0;
};

} // namespace zendral_model
