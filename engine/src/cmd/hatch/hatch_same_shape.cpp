// The tolerant comparison of two hatch loops: the same place and size within
// a ten-thousandth of the first loop's size, and the same area within that
// tolerance times the size.
#include <cmath>
#include <vector>

#include "cmd/hatch/hatch_assoc.hpp"
#include "zendral_geom/bounds.hpp"
#include "zendral_geom/curve.hpp"

namespace zendral_engine::cmd::hatch::assoc {

using zendral_geom::PolyVertex;
using zendral_geom::Vec2;

bool same_shape(const std::vector<PolyVertex>& a, const std::vector<PolyVertex>& b) {
    const std::vector<Vec2> pa = zendral_geom::Polyline{a, true}.tessellate(0.001);
    const std::vector<Vec2> pb = zendral_geom::Polyline{b, true}.tessellate(0.001);
    // Points with a non-finite coordinate do not widen the bounds.
    const zendral_geom::Bounds2 ba = zendral_geom::Bounds2::from_points(pa);
    const zendral_geom::Bounds2 bb = zendral_geom::Bounds2::from_points(pb);
    if (ba.is_empty() || bb.is_empty()) return false;

    const double size = ba.width() + ba.height() + 1.0;
    const double tol = 1e-4 * size;
    const auto enclosed = [](const std::vector<Vec2>& p) {
        return p.size() < 3 ? 0.0 : std::fabs(zendral_geom::shoelace(p));
    };
    // Written so that a NaN anywhere answers false.
    return (ba.min - bb.min).len() <= tol && (ba.max - bb.max).len() <= tol &&
           std::fabs(enclosed(pa) - enclosed(pb)) <= size * tol;
}

} // namespace zendral_engine::cmd::hatch::assoc
