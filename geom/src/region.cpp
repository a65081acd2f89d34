#include "zendral_geom/region.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <compare>
#include <cstdint>
#include <limits>
#include <numeric>

#include "zendral_geom/bounds.hpp"

namespace zendral_geom::region {

namespace {

constexpr std::size_t kNone = std::numeric_limits<std::size_t>::max();

// The grid has at most this many cells along each axis.
constexpr std::size_t kMaxGridCells = 512;
// A segment whose cell range is larger than this is registered in a sampled
// sub-grid only.
constexpr double kMaxRegisteredCells = 4096.0;
// Gap join caps.
constexpr std::size_t kMaxDanglingEnds = 50'000;
constexpr std::size_t kJoinBudget = 5'000'000;

// Window of line parameters that count as lying on a segment.
constexpr double kWindowLo = -1e-9;
constexpr double kWindowHi = 1.000000001;

struct Segment {
    Vec2 start;
    Vec2 end;
    std::size_t source = 0;
    double length = 0.0; // hypot of end − start, kept for the parallel test
};

bool total_less(double a, double b) {
    return std::strong_order(a, b) < 0;
}

// A floored cell coordinate limited to 0..n−1; NaN (an infinite extent
// divided by an infinite cell) counts as 0.
std::size_t cell_index(double v, std::size_t n) {
    if (!(v >= 0.0)) return 0;
    if (v >= static_cast<double>(n - 1)) return n - 1;
    return static_cast<std::size_t>(v);
}

// The nearest integer, halves away from zero, saturating at the ends of the
// 64-bit range; NaN gives 0.
std::int64_t grid_key(double v) {
    if (std::isnan(v)) return 0;
    if (v >= 9223372036854775808.0) return std::numeric_limits<std::int64_t>::max();
    if (v < -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::round(v));
}

// A parameter of a cut limited to [0, 1]. A NaN parameter (from an overflowing
// squared length) becomes 0, which only repeats the segment's start cut; so
// does −0, which keeps cut lists free of the values where the total order of
// doubles differs from the plain one.
double clamp_cut(double t) {
    if (!(t > 0.0)) return 0.0;
    return t > 1.0 ? 1.0 : t;
}

// Parameter of P along the segment from `start` with direction d.
double param_along(Vec2 p, Vec2 start, Vec2 d) {
    const double l2 = d.dot(d);
    if (l2 <= 1e-18) return 0.0;
    return clamp_cut((p - start).dot(d) / l2);
}

// Tests the pair once and records where they cross on both cut lists.
// `a` is the segment of lower index: the crossing point is taken along it.
void cut_pair(const Segment& a, const Segment& b, std::vector<double>& cuts_a,
              std::vector<double>& cuts_b) {
    const Vec2 d1 = a.end - a.start;
    const Vec2 d2 = b.end - b.start;
    const Vec2 w = b.start - a.start;
    const double c = d1.cross(d2);
    if (std::fabs(c) < std::max(a.length * b.length, 1e-300) * 1e-14) return;
    const double t = w.cross(d2) / c;
    const double u = w.cross(d1) / c;
    if (!(t >= kWindowLo && t <= kWindowHi && u >= kWindowLo && u <= kWindowHi)) return;
    const Vec2 p = a.start + d1 * t;
    cuts_a.push_back(param_along(p, a.start, d1));
    cuts_b.push_back(param_along(p, b.start, d2));
}

struct KeyHash {
    std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& k) const noexcept {
        const auto x = static_cast<std::uint64_t>(k.first);
        const auto y = static_cast<std::uint64_t>(k.second);
        std::uint64_t h = x * 0x9E3779B97F4A7C15ull ^ (y + 0x632BE59BD9B4E019ull);
        h ^= h >> 31;
        h *= 0xBF58476D1CE4E5B9ull;
        h ^= h >> 29;
        return static_cast<std::size_t>(h);
    }
};

// Steps of the building proper: segments, grid, cuts, vertices and edges.
std::optional<Graph> build(const std::vector<std::vector<Vec2>>& lists, double tol) {
    const double eps = std::isnan(tol) ? 1e-12 : std::max(tol, 1e-12);

    std::vector<Segment> segs;
    for (std::size_t src = 0; src < lists.size(); ++src) {
        const auto& list = lists[src];
        for (std::size_t i = 1; i < list.size(); ++i) {
            const Vec2 s = list[i - 1];
            const Vec2 e = list[i];
            if (!s.is_finite() || !e.is_finite()) continue;
            const Vec2 d = e - s;
            // A piece longer than the range of doubles has no usable direction
            // and would put non-finite points into the graph.
            if (!d.is_finite()) continue;
            const double length = d.len();
            if (std::isfinite(eps) && length <= eps) continue;
            segs.push_back({s, e, src, length});
            // The count only grows, so failing here ends the same way as
            // testing after the list, without holding a huge list first.
            if (segs.size() > kMaxSegments) return std::nullopt;
        }
    }
    if (segs.empty()) return std::nullopt;

    // Frame and grid.
    Bounds2 frame;
    for (const Segment& s : segs) frame.add(s.start), frame.add(s.end);
    const Vec2 origin = frame.min;
    const auto n = std::clamp<std::size_t>(
        static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(segs.size())))), 1,
        kMaxGridCells);
    const double cell_w = std::max(frame.width() / static_cast<double>(n), 1e-12);
    const double cell_h = std::max(frame.height() / static_cast<double>(n), 1e-12);

    // Cell range of every segment: registered in every cell of its range, or
    // in a sampled sub-grid when the range is large. Either way the cells form
    // a product of two arithmetic progressions, x from lo_x by step_x up to
    // hi_x and y likewise.
    struct Range {
        std::size_t lo_x, hi_x, step_x, lo_y, hi_y, step_y;
    };
    std::vector<Range> ranges(segs.size());
    std::size_t max_step_x = 1;
    std::size_t max_step_y = 1;
    for (std::size_t s = 0; s < segs.size(); ++s) {
        const Segment& seg = segs[s];
        Range& r = ranges[s];
        r.lo_x = cell_index(std::floor((std::min(seg.start.x, seg.end.x) - origin.x) / cell_w), n);
        r.hi_x = cell_index(std::floor((std::max(seg.start.x, seg.end.x) - origin.x) / cell_w), n);
        r.lo_y = cell_index(std::floor((std::min(seg.start.y, seg.end.y) - origin.y) / cell_h), n);
        r.hi_y = cell_index(std::floor((std::max(seg.start.y, seg.end.y) - origin.y) / cell_h), n);
        const std::size_t dx = r.hi_x - r.lo_x;
        const std::size_t dy = r.hi_y - r.lo_y;
        r.step_x = 1;
        r.step_y = 1;
        if (static_cast<double>(dx + 1) * static_cast<double>(dy + 1) > kMaxRegisteredCells) {
            r.step_x = std::max<std::size_t>(1, dx / 64);
            r.step_y = std::max<std::size_t>(1, dy / 64);
        }
        max_step_x = std::max(max_step_x, r.step_x);
        max_step_y = std::max(max_step_y, r.step_y);
    }

    // Cuts. Every pair of segments that share a registered cell is tested
    // once. Segments are registered in order, and each new segment b tests the
    // earlier segments a of a cell only when that cell is the pair's first
    // common cell (smallest common column, smallest common row). Long segments
    // that overlap in many cells (copies of one line, say) are thus met once
    // per pair rather than once per shared cell, and the pair cap is checked as
    // the pairs come.
    //
    // Along one axis, with a's cells lo_a + i·s_a and b's lo_b + k·s_b both
    // holding column c, the next smaller common column is c − lcm(s_a, s_b);
    // c is the first common one when it lies below either start, that is when
    // a's index there is below s_b / gcd or b's index below s_a / gcd. Either
    // index is then below the largest step, so each cell files its segments by
    // whether their index is that small on each axis ("near"), and b skips the
    // lists that cannot hold a first common cell.
    auto first_common = [](std::size_t c, std::size_t lo_a, std::size_t step_a, std::size_t lo_b,
                           std::size_t step_b) {
        const std::size_t g = std::gcd(step_a, step_b);
        return (c - lo_a) / step_a < step_b / g || (c - lo_b) / step_b < step_a / g;
    };
    std::vector<std::array<std::vector<std::uint32_t>, 4>> cells(n * n);
    std::vector<std::vector<double>> cuts(segs.size(), std::vector<double>{0.0, 1.0});
    std::size_t tested = 0;
    for (std::size_t b = 0; b < segs.size(); ++b) {
        const Range& rb = ranges[b];
        for (std::size_t cy = rb.lo_y; cy <= rb.hi_y; cy += rb.step_y) {
            const bool near_y = (cy - rb.lo_y) / rb.step_y < max_step_y;
            for (std::size_t cx = rb.lo_x; cx <= rb.hi_x; cx += rb.step_x) {
                const bool near_x = (cx - rb.lo_x) / rb.step_x < max_step_x;
                auto& cell = cells[cy * n + cx];
                // List k holds segments near in x when bit 0 is set and near in
                // y when bit 1 is set.
                for (std::size_t k = 0; k < 4; ++k) {
                    if ((!near_x && !(k & 1)) || (!near_y && !(k & 2))) continue;
                    for (const std::uint32_t a : cell[k]) {
                        const Range& ra = ranges[a];
                        if (!first_common(cx, ra.lo_x, ra.step_x, rb.lo_x, rb.step_x) ||
                            !first_common(cy, ra.lo_y, ra.step_y, rb.lo_y, rb.step_y)) {
                            continue;
                        }
                        cut_pair(segs[a], segs[b], cuts[a], cuts[b]);
                        if (++tested > kMaxTestedPairs) return std::nullopt;
                    }
                }
                cell[(near_x ? 1 : 0) | (near_y ? 2 : 0)].push_back(static_cast<std::uint32_t>(b));
            }
        }
    }
    cells = {};

    // Vertices and edges.
    Graph g;
    std::unordered_map<std::pair<std::int64_t, std::int64_t>, std::size_t, KeyHash> vertex_of;
    auto vertex = [&](Vec2 p) {
        const std::pair<std::int64_t, std::int64_t> key{grid_key((p.x - origin.x) / eps),
                                                        grid_key((p.y - origin.y) / eps)};
        const auto [it, added] = vertex_of.try_emplace(key, g.positions.size());
        if (added) {
            g.positions.push_back(p);
            g.neighbors.emplace_back();
        }
        return it->second;
    };
    g.starts.reserve(segs.size());
    for (std::size_t s = 0; s < segs.size(); ++s) {
        const Segment& seg = segs[s];
        auto& cut = cuts[s];
        std::sort(cut.begin(), cut.end()); // no NaN, no −0: the total order
        std::size_t kept = 1;
        for (std::size_t i = 1; i < cut.size(); ++i) {
            if (std::fabs(cut[i] - cut[kept - 1]) <= 1e-12) continue;
            cut[kept++] = cut[i];
        }
        cut.resize(kept);

        g.starts.emplace_back(vertex(seg.start), seg.source);
        const Vec2 d = seg.end - seg.start;
        auto at = [&](double t) { return Vec2{d.x * t + seg.start.x, t * d.y + seg.start.y}; };
        for (std::size_t i = 0; i + 1 < cut.size(); ++i) {
            const std::size_t va = vertex(at(cut[i]));
            const std::size_t vb = vertex(at(cut[i + 1]));
            if (va == vb) continue;
            // While building, every edge gets a source, so a missing entry
            // means a missing edge: the first source wins.
            const auto [it, added] =
                g.edge_sources.try_emplace(EdgeKey{std::min(va, vb), std::max(va, vb)}, seg.source);
            if (!added) continue;
            g.neighbors[va].push_back(vb);
            g.neighbors[vb].push_back(va);
        }
    }
    return g;
}

// Joins dangling ends that lie within `gap` of each other, nearest first.
void join_gaps(Graph& g, double gap) {
    struct End {
        Vec2 p;
        std::size_t id;
    };
    std::vector<End> ends;
    for (std::size_t v = 0; v < g.positions.size() && ends.size() < kMaxDanglingEnds; ++v) {
        if (g.neighbors[v].size() == 1) ends.push_back({g.positions[v], v});
    }
    std::stable_sort(ends.begin(), ends.end(),
                     [](const End& a, const End& b) { return total_less(a.p.x, b.p.x); });

    std::vector<bool> free(ends.size(), true);
    std::size_t budget = kJoinBudget;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        if (!free[i]) continue;
        const End e = ends[i];
        const double x_lo = e.p.x - gap;
        const double x_hi = e.p.x + gap;
        const auto first = std::partition_point(
            ends.begin(), ends.end(), [&](const End& f) { return total_less(f.p.x, x_lo); });
        const auto& own = g.neighbors[e.id];
        std::size_t best = kNone;
        double best_dist = 0.0;
        for (auto k = static_cast<std::size_t>(first - ends.begin());
             k < ends.size() && budget > 0 && ends[k].p.x <= x_hi; ++k) {
            --budget;
            if (k == i || !free[k]) continue;
            if (std::find(own.begin(), own.end(), ends[k].id) != own.end()) continue;
            const double dist = (ends[k].p - e.p).len();
            if (!(dist <= gap)) continue;
            if (best == kNone || dist < best_dist) best = k, best_dist = dist;
        }
        if (best == kNone) continue;

        const std::size_t f = ends[best].id;
        const std::size_t mate = own.front();
        const auto src = g.edge_sources.find(EdgeKey{std::min(e.id, mate), std::max(e.id, mate)});
        if (src != g.edge_sources.end()) {
            g.edge_sources.insert_or_assign(EdgeKey{std::min(e.id, f), std::max(e.id, f)},
                                            src->second);
        }
        g.neighbors[e.id].push_back(f);
        g.neighbors[f].push_back(e.id);
        free[i] = false;
        free[best] = false;
    }
}

} // namespace

std::optional<Graph> build_gap(const std::vector<std::vector<Vec2>>& lists, double tol,
                               double gap) {
    auto g = build(lists, tol);
    if (!g) return std::nullopt;
    if (std::isfinite(gap) && gap > tol) join_gaps(*g, gap);
    return g;
}

std::vector<std::size_t> components(const Graph& graph) {
    const std::size_t count = graph.positions.size();
    std::vector<std::size_t> labels(count, kNone);
    std::vector<std::size_t> stack;
    std::size_t next = 0;
    for (std::size_t v = 0; v < count; ++v) {
        if (labels[v] != kNone) continue;
        labels[v] = next;
        stack.push_back(v);
        while (!stack.empty()) {
            const std::size_t u = stack.back();
            stack.pop_back();
            if (u >= graph.neighbors.size()) continue;
            for (const std::size_t w : graph.neighbors[u]) {
                if (w >= count || labels[w] != kNone) continue;
                labels[w] = next;
                stack.push_back(w);
            }
        }
        ++next;
    }
    return labels;
}

Graph prune(const Graph& graph) {
    Graph out;
    out.positions = graph.positions;
    out.neighbors = graph.neighbors;
    out.neighbors.resize(out.positions.size());
    auto& nb = out.neighbors;

    std::vector<std::size_t> stack;
    for (std::size_t v = 0; v < nb.size(); ++v) {
        if (nb[v].size() == 1) stack.push_back(v);
    }
    while (!stack.empty()) {
        const std::size_t v = stack.back();
        stack.pop_back();
        if (nb[v].size() != 1) continue;
        const std::size_t u = nb[v].front();
        nb[v].clear();
        if (u >= nb.size()) continue;
        auto& other = nb[u];
        other.erase(std::remove(other.begin(), other.end(), v), other.end());
        if (other.size() == 1) stack.push_back(u);
    }
    return out;
}

std::optional<std::vector<Vec2>> points(const Graph& graph, const std::vector<std::size_t>& ids) {
    std::vector<Vec2> out;
    out.reserve(ids.size());
    for (const std::size_t id : ids) {
        if (id >= graph.positions.size()) return std::nullopt;
        out.push_back(graph.positions[id]);
    }
    return out;
}

} // namespace zendral_geom::region
