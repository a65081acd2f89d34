#include "zendral_render/fill.hpp"

#include <algorithm>
#include <cmath>
#include <compare>

namespace zendral_render::fill {
namespace {

// Heights closer than this share one slab boundary.
constexpr double kMergeHeight = 1e-12;
// Edges whose ends differ in height by no more than this are horizontal.
constexpr double kFlat = 1e-15;

bool less_total(double a, double b) {
    return std::strong_order(a, b) < 0;
}

// Stored with its lower end first.
struct Edge {
    Vec2 lo;
    Vec2 hi;

    // Linear along the edge; heights outside it extrapolate.
    double x_at(double y) const { return lo.x + (y - lo.y) / (hi.y - lo.y) * (hi.x - lo.x); }
};

struct Crossing {
    double mid;
    double bottom;
    double top;
};

} // namespace

std::vector<Vec2> triangulate_evenodd(const std::vector<std::vector<Vec2>>& loops) {
    std::vector<Edge> edges;
    for (const auto& ring : loops) {
        if (ring.size() < 3) continue;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vec2 a = ring[i];
            const Vec2 b = ring[(i + 1) % ring.size()];
            if (!a.is_finite() || !b.is_finite()) continue;
            if (std::abs(a.y - b.y) <= kFlat) continue;
            edges.push_back(a.y < b.y ? Edge{a, b} : Edge{b, a});
        }
    }
    std::vector<Vec2> out;
    if (edges.empty() || edges.size() > kMaxEdges) return out;

    std::vector<double> heights;
    heights.reserve(edges.size() * 2);
    for (const Edge& e : edges) heights.push_back(e.lo.y), heights.push_back(e.hi.y);
    std::sort(heights.begin(), heights.end(), less_total);
    std::size_t kept = 0;
    for (const double y : heights) {
        if (kept > 0 && std::abs(y - heights[kept - 1]) <= kMergeHeight) continue;
        heights[kept++] = y;
    }
    heights.resize(kept);

    std::stable_sort(edges.begin(), edges.end(),
                     [](const Edge& a, const Edge& b) { return less_total(a.lo.y, b.lo.y); });

    std::vector<const Edge*> active;
    std::vector<Crossing> row;
    std::size_t next = 0;
    for (std::size_t s = 0; s + 1 < heights.size(); ++s) {
        const double y0 = heights[s];
        const double y1 = heights[s + 1];
        const double ym = (y0 + y1) / 2;
        while (next < edges.size() && edges[next].lo.y <= ym) active.push_back(&edges[next++]);
        std::erase_if(active, [ym](const Edge* e) { return e->hi.y <= ym; });

        row.clear();
        for (const Edge* e : active) row.push_back({e->x_at(ym), e->x_at(y0), e->x_at(y1)});
        std::stable_sort(row.begin(), row.end(), [](const Crossing& a, const Crossing& b) {
            return less_total(a.mid, b.mid);
        });
        // Even-odd: the span between the first and second crossing is inside,
        // the next one outside, and so on; an odd one out is dropped.
        for (std::size_t i = 0; i + 1 < row.size(); i += 2) {
            const Crossing& l = row[i];
            const Crossing& r = row[i + 1];
            out.insert(out.end(), {{l.bottom, y0}, {r.bottom, y0}, {r.top, y1}});
            out.insert(out.end(), {{l.bottom, y0}, {r.top, y1}, {l.top, y1}});
        }
        if (out.size() > kMaxVertices) break;
    }
    return out;
}

} // namespace zendral_render::fill
