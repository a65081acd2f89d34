// Island nesting through an R-tree of the loops' boxes: a loop can only
// contain a point inside its box, so each probe meets only the loops whose
// boxes hold it, found in about log n steps, and the search stops as soon as
// the probe is known to be nested too deep. Every other loop is never
// looked at, however the boxes overlap.

#include "hatch_nesting.hpp"

#include <optional>
#include <utility>

#include <boost/geometry.hpp>
#include <boost/geometry/index/rtree.hpp>

namespace zendral_render::hatch {
namespace {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;

using Point = bg::model::point<double, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;
using Item = std::pair<Box, std::size_t>;

// Even-odd crossing count of a horizontal ray from `p` against one ring.
bool inside_ring(Vec2 p, const Polygon& ring) {
    bool in = false;
    const std::size_t n = ring.size();
    for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
        const Vec2 a = ring[i];
        const Vec2 b = ring[j];
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

std::optional<Vec2> probe_point(const Polygon& loop) {
    const std::size_t n = loop.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Vec2 a = loop[i];
        const Vec2 b = loop[(i + 1) % n];
        const Vec2 mid = (a + b) * 0.5;
        if (a.dist(b) > 1e-12 && mid.is_finite()) return mid;
    }
    return std::nullopt;
}

} // namespace

std::vector<bool> nesting_filter(const std::vector<Polygon>& loops, std::size_t allowed) {
    const std::size_t n = loops.size();
    std::vector<bool> keep(n, true);
    if (n < 2) return keep;

    // A ring with a point that is not finite reaches past the box of its
    // other points: it is tested for every probe instead of going in the tree.
    std::vector<Item> items;
    items.reserve(n);
    std::vector<std::size_t> unbounded;
    for (std::size_t i = 0; i < n; ++i) {
        Bounds2 box;
        bool finite = !loops[i].empty();
        for (Vec2 p : loops[i]) {
            finite = finite && p.is_finite();
            box.add(p);
        }
        if (finite)
            items.emplace_back(Box{{box.min.x, box.min.y}, {box.max.x, box.max.y}}, i);
        else
            unbounded.push_back(i);
    }
    // Built in one go (packed), which is faster to make and to search than
    // one box inserted at a time.
    const bgi::rtree<Item, bgi::rstar<16>> tree(items.begin(), items.end());

    double work = 0.0;
    for (std::size_t i = 0; i < n && work <= kMaxIslandWork; ++i) {
        const std::optional<Vec2> probe = probe_point(loops[i]);
        if (!probe) continue;
        const Vec2 p = *probe;
        std::size_t around = 0;
        const auto test = [&](std::size_t j) {
            if (j == i) return;
            work += static_cast<double>(loops[j].size());
            if (inside_ring(p, loops[j])) ++around;
        };
        // Closed boxes: a probe on a box's edge is still tested against it.
        for (auto it = tree.qbegin(bgi::intersects(Point{p.x, p.y}));
             it != tree.qend() && around <= allowed; ++it)
            test(it->second);
        for (auto it = unbounded.begin(); it != unbounded.end() && around <= allowed; ++it)
            test(*it);
        keep[i] = around <= allowed;
    }
    return keep;
}

} // namespace zendral_render::hatch
