// Regions: closed loops with an outer flag.
#pragma once

#include <vector>

#include "zendral_doc/entity/hatch.hpp"
#include "zendral_geom/bounds.hpp"

namespace zendral_doc {

// Keeps a region as its loops alone; area, perimeter, centroid and moments go in a separate
// record, which is no part of the region or its equality.
struct Region {
    std::vector<HatchLoop> loops;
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

} // namespace zendral_doc
