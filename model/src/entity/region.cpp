// Regions: loops as closed bulge polylines, their area, length, nesting and
// mass properties.

#include <algorithm>
#include <cmath>

#include "zendral_model/entity/region.hpp"

namespace zendral_model {

using zendral_geom::Bounds2;
using zendral_geom::Polyline;
using zendral_geom::Segment;

namespace {

Polyline closed_polyline(const HatchLoop& loop) {
    return Polyline{loop.vertices, true};
}

// The tolerance at which nesting and mass properties read the loops: fine
// against the region's size, never below 1e-12.
double working_tolerance(const Region& r) {
    const Bounds2 b = r.bounds();
    if (b.is_empty()) return 1e-6;
    const double tol = (b.width() + b.height()) * 1e-5;
    return tol >= 1e-12 ? tol : 1e-12;
}

// The loops as point rings. The tessellation of a closed polyline repeats its
// first point at the end; the ring leaves it out, since every walk below
// closes the ring itself.
std::vector<std::vector<Vec2>> rings(const Region& r, double tolerance) {
    std::vector<std::vector<Vec2>> out = r.tessellate(tolerance);
    for (std::vector<Vec2>& ring : out) {
        if (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    }
    return out;
}

// Even-odd containment with a ray from p towards +x.
bool contains(const std::vector<Vec2>& ring, Vec2 p) {
    bool inside = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        if ((a.y > p.y) != (b.y > p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) {
            inside = !inside;
        }
    }
    return inside;
}

// The midpoint of the first edge of some length with a finite midpoint.
std::optional<Vec2> test_point(const std::vector<Vec2>& ring) {
    const std::size_t n = ring.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = ring[i], b = ring[(i + 1) % n];
        const Vec2 m{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5};
        if ((b - a).len() > 1e-12 && m.is_finite()) return m;
    }
    return std::nullopt;
}

} // namespace

std::vector<Polyline> Region::polylines() const {
    std::vector<Polyline> out;
    out.reserve(loops.size());
    for (const HatchLoop& l : loops) out.push_back(closed_polyline(l));
    return out;
}

std::vector<std::vector<Vec2>> Region::tessellate(double tolerance) const {
    std::vector<std::vector<Vec2>> out;
    out.reserve(loops.size());
    for (const HatchLoop& l : loops) out.push_back(closed_polyline(l).tessellate(tolerance));
    return out;
}

Bounds2 Region::bounds() const {
    Bounds2 b;
    for (const HatchLoop& l : loops) b.merge(closed_polyline(l).bounds());
    return b;
}

std::vector<Segment> Region::segments() const {
    std::vector<Segment> out;
    for (const HatchLoop& l : loops) {
        const std::vector<Segment> s = closed_polyline(l).segments();
        out.insert(out.end(), s.begin(), s.end());
    }
    return out;
}

double Region::area() const {
    double total = 0.0;
    for (const HatchLoop& l : loops) {
        const double a = std::fabs(closed_polyline(l).area());
        total += l.outer ? a : -a;
    }
    return total;
}

double Region::perimeter() const {
    double total = 0.0;
    for (const HatchLoop& l : loops) total += closed_polyline(l).len();
    return total;
}

void Region::renest() {
    const std::vector<std::vector<Vec2>> rs = rings(*this, working_tolerance(*this));
    for (std::size_t i = 0; i < loops.size(); ++i) {
        std::size_t depth = 0;
        if (const std::optional<Vec2> p = test_point(rs[i])) {
            for (std::size_t j = 0; j < rs.size(); ++j) {
                if (j != i && rs[j].size() > 2 && contains(rs[j], *p)) ++depth;
            }
        }
        // An island inside a hole is an outer boundary again.
        loops[i].outer = depth % 2 == 0;
    }
}

RegionProps Region::props() const {
    const std::vector<std::vector<Vec2>> rs = rings(*this, working_tolerance(*this));
    double a = 0.0, sx = 0.0, sy = 0.0, x2 = 0.0, y2 = 0.0, pxy = 0.0;
    for (std::size_t i = 0; i < loops.size(); ++i) {
        const std::vector<Vec2>& ring = rs[i];
        const std::size_t n = ring.size();
        if (n < 3) continue;
        // Outer loops count positively and holes negatively, whichever way
        // their points run.
        const bool ccw = zendral_geom::shoelace(ring) >= 0.0;
        const double sign = ccw == loops[i].outer ? 1.0 : -1.0;
        for (std::size_t k = 0; k < n; ++k) {
            const Vec2 p0 = ring[k], p1 = ring[(k + 1) % n];
            const double c = (p0.x * p1.y - p1.x * p0.y) * sign;
            a += c / 2.0;
            sx += (p0.x + p1.x) * c / 6.0;
            sy += (p0.y + p1.y) * c / 6.0;
            x2 += (p0.x * p0.x + p0.x * p1.x + p1.x * p1.x) * c / 12.0;
            y2 += (p0.y * p0.y + p0.y * p1.y + p1.y * p1.y) * c / 12.0;
            pxy += (p0.x * p1.y + 2.0 * p0.x * p0.y + 2.0 * p1.x * p1.y + p1.x * p0.y) * c / 24.0;
        }
    }
    RegionProps out;
    out.bounds = bounds();
    out.centroid = std::fabs(a) > 1e-300 ? Vec2{sx / a, sy / a} : Vec2{};
    out.area = area();
    out.perimeter = perimeter();
    out.moments = {y2, x2};
    out.product = pxy;
    const double cx = out.centroid.x, cy = out.centroid.y;
    out.centroidal_moments = {y2 - a * cy * cy, x2 - a * cx * cx};
    out.centroidal_product = pxy - a * cx * cy;
    return out;
}

} // namespace zendral_model
