#include "fill.hpp"

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstddef>
#include <span>

#include "zendral_geom/bounds.hpp"

#include "box_grid.hpp"

namespace zendral_render::fill {
namespace {

using zendral_geom::Bounds2;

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

// The slabs of one group of loops, appended to `out`.
void fill_group(const std::vector<std::vector<Vec2>>& loops, std::span<const std::size_t> group,
                std::vector<Vec2>& out) {
    std::vector<Edge> edges;
    for (const std::size_t index : group) {
        const auto& ring = loops[index];
        if (ring.size() < 3) continue;
        for (std::size_t i = 0; i < ring.size(); ++i) {
            const Vec2 a = ring[i];
            const Vec2 b = ring[(i + 1) % ring.size()];
            if (!a.is_finite() || !b.is_finite()) continue;
            if (std::abs(a.y - b.y) <= kFlat) continue;
            edges.push_back(a.y < b.y ? Edge{a, b} : Edge{b, a});
        }
    }
    if (edges.empty() || edges.size() > kMaxEdges) return;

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
}

// Union-find over loop indices.
struct Groups {
    std::vector<std::size_t> parent;
    explicit Groups(std::size_t n) : parent(n) {
        for (std::size_t i = 0; i < n; ++i) parent[i] = i;
    }
    std::size_t root(std::size_t i) {
        while (parent[i] != i) i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b) {
        a = root(a);
        b = root(b);
        if (a != b) parent[std::max(a, b)] = std::min(a, b);
    }
};

bool overlap(const Bounds2& a, const Bounds2& b) {
    return a.min.x <= b.max.x && b.min.x <= a.max.x && a.min.y <= b.max.y && b.min.y <= a.max.y;
}

// Box tests spent sorting loops into groups before all are taken as one.
constexpr std::size_t kMaxGroupTests = 50'000'000;

// Loops whose boxes overlap, directly or through others, in groups: a point
// inside a loop of one group lies in that loop's box and so in no loop of
// another group, so each group fills alone and the fills together are the
// even-odd fill of all loops. Boxes are matched through a grid of about one
// cell per loop; when that takes too many tests, one group holds them all.
std::vector<std::vector<std::size_t>> overlap_groups(const std::vector<std::vector<Vec2>>& loops) {
    const std::size_t n = loops.size();
    std::vector<Bounds2> boxes(n);
    Bounds2 all;
    for (std::size_t i = 0; i < n; ++i) {
        if (loops[i].size() < 3) continue;
        for (const Vec2 p : loops[i])
            if (p.is_finite()) boxes[i].add(p);
        if (!boxes[i].is_empty()) all.merge(boxes[i]);
    }
    const auto one_group = [n] {
        std::vector<std::vector<std::size_t>> g(1);
        for (std::size_t i = 0; i < n; ++i) g[0].push_back(i);
        return g;
    };
    if (n < 2 || all.is_empty()) return one_group();
    const box_grid::Grid grid = box_grid::make(boxes);
    if (!std::isfinite(grid.cell_w) || !std::isfinite(grid.cell_h)) return one_group();

    Groups groups(n);
    std::size_t tests = 0;
    for (std::size_t c = 0; c < grid.cell_count(); ++c) {
        const std::span<const std::size_t> in_cell = grid.cell(c);
        for (std::size_t a = 0; a < in_cell.size(); ++a) {
            for (std::size_t b = a + 1; b < in_cell.size(); ++b) {
                if (++tests > kMaxGroupTests) return one_group();
                if (overlap(boxes[in_cell[a]], boxes[in_cell[b]]))
                    groups.join(in_cell[a], in_cell[b]);
            }
        }
    }
    for (const std::size_t i : grid.big) {
        for (std::size_t j = 0; j < n; ++j) {
            if (++tests > kMaxGroupTests) return one_group();
            if (j != i && !boxes[j].is_empty() && overlap(boxes[i], boxes[j])) groups.join(i, j);
        }
    }

    // Groups in the order of their first loop, loops in their own order.
    std::vector<std::vector<std::size_t>> out;
    std::vector<std::size_t> slot(n, n);
    for (std::size_t i = 0; i < n; ++i) {
        if (boxes[i].is_empty()) continue;
        const std::size_t r = groups.root(i);
        if (slot[r] == n) {
            slot[r] = out.size();
            out.emplace_back();
        }
        out[slot[r]].push_back(i);
    }
    return out;
}

} // namespace

std::vector<Vec2> triangulate_evenodd(const std::vector<std::vector<Vec2>>& loops) {
    std::vector<Vec2> out;
    for (const std::vector<std::size_t>& group : overlap_groups(loops)) {
        fill_group(loops, group, out);
        if (out.size() > kMaxVertices) break;
    }
    return out;
}

} // namespace zendral_render::fill
